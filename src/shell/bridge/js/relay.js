// The relay of the shell's isolated world: only the top frame's shell scripts
// share this world, so only they reach the host's message handler "kestu".
// It forwards the main world's call texts unchanged and hands each answer
// back tagged with the call's id. Answers always resolve: {ok, value|error}.
(function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.kestu;
  if (!handler) return;

  function answer(id, result) {
    const text = JSON.stringify({id: id, answer: result});
    document.dispatchEvent(new CustomEvent('kestu:answer', {detail: text}));
  }

  document.addEventListener('kestu:call', function (event) {
    // Page listeners registered later on document do not see the call.
    event.stopImmediatePropagation();
    const text = event.detail;
    if (typeof text !== 'string') return;
    let id;
    try {
      id = JSON.parse(text).id;
    } catch (e) {
      return;
    }
    if (typeof id !== 'number') return;
    handler.postMessage(text).then(
      function (result) { answer(id, result); },
      function (error) {
        answer(id, {ok: false, error: String(error && error.message ? error.message : error)});
      });
  });
})();
