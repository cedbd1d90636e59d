// Bridge script of the deep-link facility: adds "deepLink" to the page's bridge object.
// Does nothing on a page without the bridge.
(function () {
  'use strict';
  const internals = window.__KESTU_INTERNALS__;
  if (!window.__KESTU__ || !internals) return;
  internals.addPlugin('deepLink', 'deep-link', function (command) {
    return {
      getCurrent: function () { return command('get_current'); },
    };
  });
})();
