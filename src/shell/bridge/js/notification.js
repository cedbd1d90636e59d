// Bridge script of the notification facility: adds "notification" to the page's bridge object.
// Does nothing on a page without the bridge.
(function () {
  'use strict';
  const bridge = window.__KESTU__;
  if (!bridge || Object.prototype.hasOwnProperty.call(bridge, 'notification')) return;
  const invoke = bridge.core.invoke;
  function command(name, args) {
    return invoke('plugin:notification|' + name, args || {});
  }
  Object.defineProperty(bridge, 'notification', {
    enumerable: true,
    value: Object.freeze({
      isPermissionGranted: function () { return command('is_permission_granted'); },
      requestPermission: function () { return command('request_permission'); },
      sendNotification: function (options) {
        return command('notify', typeof options === 'string' ? {title: options} : options);
      },
    }),
  });
})();
