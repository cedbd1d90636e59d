// Bridge script of the process facility: adds "process" to the page's bridge object.
// Does nothing on a page without the bridge.
(function () {
  'use strict';
  const bridge = window.__KESTU__;
  if (!bridge || Object.prototype.hasOwnProperty.call(bridge, 'process')) return;
  const invoke = bridge.core.invoke;
  function command(name, args) {
    return invoke('plugin:process|' + name, args || {});
  }
  Object.defineProperty(bridge, 'process', {
    enumerable: true,
    value: Object.freeze({
      exit: function (code) { return command('exit', {code: code === undefined ? 0 : code}); },
      relaunch: function () { return command('restart'); },
    }),
  });
})();
