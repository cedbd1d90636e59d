// Bridge script of the notification facility: adds "notification" to the page's bridge object.
// Does nothing on a page without the bridge.
(function () {
  'use strict';
  const internals = window.__KESTU_INTERNALS__;
  if (!window.__KESTU__ || !internals) return;
  internals.addPlugin('notification', 'notification', function (command) {
    return {
      isPermissionGranted: function () { return command('is_permission_granted'); },
      requestPermission: function () { return command('request_permission'); },
      sendNotification: function (options) {
        return command('notify', typeof options === 'string' ? {title: options} : options);
      },
    };
  });
})();
