// Bridge script of the process facility: adds "process" to the page's bridge object.
// Does nothing on a page without the bridge.
(function () {
  'use strict';
  const internals = window.__KESTU_INTERNALS__;
  if (!window.__KESTU__ || !internals) return;
  internals.addPlugin('process', 'process', function (command) {
    return {
      exit: function (code) { return command('exit', {code: code === undefined ? 0 : code}); },
      relaunch: function () { return command('restart'); },
    };
  });
})();
