// Bridge script of the updater facility: adds "updater" to the page's bridge object.
// Does nothing on a page without the bridge.
(function () {
  'use strict';
  const bridge = window.__KESTU__;
  if (!bridge || Object.prototype.hasOwnProperty.call(bridge, 'updater')) return;
  const invoke = bridge.core.invoke;
  function command(name, args) {
    return invoke('plugin:updater|' + name, args || {});
  }
  Object.defineProperty(bridge, 'updater', {
    enumerable: true,
    value: Object.freeze({
      check: function () { return command('check'); },
    }),
  });
})();
