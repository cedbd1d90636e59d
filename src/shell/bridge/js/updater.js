// Bridge script of the updater facility: adds "updater" to the page's bridge object.
// Does nothing on a page without the bridge.
//
//   const update = await __KESTU__.updater.check();   // null: nothing newer
//   if (update) await update.downloadAndInstall((e) => { ... });
//
// onEvent receives {event: 'Started', data: {contentLength}}, then
// {event: 'Progress', data: {chunkLength}} as bytes arrive, then {event: 'Finished'}.
(function () {
  'use strict';
  const bridge = window.__KESTU__;
  const internals = window.__KESTU_INTERNALS__;
  if (!bridge || !internals) return;
  const listen = bridge.event.listen;
  const freeze = Object.freeze;
  const PROGRESS_EVENT = 'updater://download-progress';

  internals.addPlugin('updater', 'updater', function (command) {
    let nextDownload = 1;

    // Runs a download command; with onEvent, the host's progress events of
    // this download only are passed to it until the command settles.
    function withProgress(name, rid, onEvent) {
      if (typeof onEvent !== 'function') return command(name, {rid: rid});
      const download = nextDownload++;
      return listen(PROGRESS_EVENT, function (message) {
        const p = message.payload;
        if (!p || p.download !== download) return;
        onEvent(p.data === null ? {event: p.event} : {event: p.event, data: p.data});
      }).then(function (unlisten) {
        return command(name, {rid: rid, download: download}).then(
          function (value) { unlisten(); return value; },
          function (error) { unlisten(); throw error; });
      });
    }

    function makeUpdate(info) {
      if (info === null || info === undefined) return null;
      const rid = info.rid;
      return freeze({
        available: true,
        version: info.version,
        currentVersion: info.currentVersion,
        date: info.date,
        body: info.body,
        rawJson: info.rawJson,
        download: function (onEvent) { return withProgress('download', rid, onEvent); },
        install: function () { return command('install', {rid: rid}); },
        downloadAndInstall: function (onEvent) {
          return withProgress('download_and_install', rid, onEvent);
        },
      });
    }

    return {
      check: function () { return command('check').then(makeUpdate); },
    };
  });
})();
