// Bridge script of the updater facility: adds "updater" to the page's bridge object.
// Does nothing on a page without the bridge.
(function () {
  'use strict';
  const internals = window.__KESTU_INTERNALS__;
  if (!window.__KESTU__ || !internals) return;
  internals.addPlugin('updater', 'updater', function (command) {
    return {
      check: function () { return command('check'); },
    };
  });
})();
