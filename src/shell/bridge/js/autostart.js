// Bridge script of the autostart facility: adds "autostart" to the page's bridge object.
// Does nothing on a page without the bridge.
(function () {
  'use strict';
  const bridge = window.__KESTU__;
  if (!bridge || Object.prototype.hasOwnProperty.call(bridge, 'autostart')) return;
  const invoke = bridge.core.invoke;
  function command(name, args) {
    return invoke('plugin:autostart|' + name, args || {});
  }
  Object.defineProperty(bridge, 'autostart', {
    enumerable: true,
    value: Object.freeze({
      enable: function () { return command('enable'); },
      disable: function () { return command('disable'); },
      isEnabled: function () { return command('is_enabled'); },
    }),
  });
})();
