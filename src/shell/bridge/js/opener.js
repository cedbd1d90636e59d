// Bridge script of the opener facility: adds "opener" to the page's bridge object.
// Does nothing on a page without the bridge.
(function () {
  'use strict';
  const bridge = window.__KESTU__;
  if (!bridge || Object.prototype.hasOwnProperty.call(bridge, 'opener')) return;
  const invoke = bridge.core.invoke;
  function command(name, args) {
    return invoke('plugin:opener|' + name, args || {});
  }
  Object.defineProperty(bridge, 'opener', {
    enumerable: true,
    value: Object.freeze({
      openUrl: function (url) { return command('open_url', {url: url}); },
    }),
  });
})();
