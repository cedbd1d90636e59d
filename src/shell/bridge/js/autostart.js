// Bridge script of the autostart facility: adds "autostart" to the page's bridge object.
// Does nothing on a page without the bridge.
(function () {
  'use strict';
  const internals = window.__KESTU_INTERNALS__;
  if (!window.__KESTU__ || !internals) return;
  internals.addPlugin('autostart', 'autostart', function (command) {
    return {
      enable: function () { return command('enable'); },
      disable: function () { return command('disable'); },
      isEnabled: function () { return command('is_enabled'); },
    };
  });
})();
