// Bridge script of the opener facility: adds "opener" to the page's bridge object.
// Does nothing on a page without the bridge.
(function () {
  'use strict';
  const internals = window.__KESTU_INTERNALS__;
  if (!window.__KESTU__ || !internals) return;
  internals.addPlugin('opener', 'opener', function (command) {
    return {
      openUrl: function (url) { return command('open_url', {url: url}); },
    };
  });
})();
