// Bridge script of the deep-link facility: adds "deepLink" to the page's bridge object.
// Does nothing on a page without the bridge.
(function () {
  'use strict';
  const bridge = window.__KESTU__;
  if (!bridge || Object.prototype.hasOwnProperty.call(bridge, 'deepLink')) return;
  const invoke = bridge.core.invoke;
  function command(name, args) {
    return invoke('plugin:deep-link|' + name, args || {});
  }
  Object.defineProperty(bridge, 'deepLink', {
    enumerable: true,
    value: Object.freeze({
      getCurrent: function () { return command('get_current'); },
    }),
  });
})();
