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

  function hostAnswer(error) {
    const text = error && error.message;
    try {
      const result = JSON.parse(text);
      if (result && typeof result.ok === 'boolean') return result;
    } catch (e) {
      // not the host's answer text
    }
    return {ok: false, error: String(text || error)};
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
    // The host hands its answer text back as the message of the rejection
    // (see bridge_channel.cpp); any other outcome is WebKit's own.
    handler.postMessage(text).then(
      function () { answer(id, {ok: false, error: 'the host gave no answer'}); },
      function (error) { answer(id, hostAnswer(error)); });
  });
})();
