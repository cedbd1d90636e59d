// The relay of the shell's isolated world: only the top frame's shell scripts
// share this world, so only they reach the host's message handler "kestu".
// It puts the invoke key in front of each call text of the main world (the
// key lives only in this world) and hands each answer back tagged with the
// call's id. Answers always resolve: {ok, value|error}.
(function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.kestu;
  if (!handler) return;
  // Z85 needs no escaping inside quotes.
  const KEY_HEAD = '{"key":"' + '__KESTU_INVOKE_KEY__' + '",';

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
    let call;
    try {
      call = JSON.parse(text);
    } catch (e) {
      return;
    }
    if (!call || typeof call !== 'object' || typeof call.id !== 'number') return;
    // A text that names a key of its own goes as it is: the host judges that
    // key, so a page script can never pass a key off as the relay's.
    const message = Object.prototype.hasOwnProperty.call(call, 'key') || text[0] !== '{'
      ? text : KEY_HEAD + text.slice(1);
    const id = call.id;
    // The host hands its answer text back as the message of the rejection
    // (see bridge_channel.cpp); any other outcome is WebKit's own.
    handler.postMessage(message).then(
      function () { answer(id, {ok: false, error: 'the host gave no answer'}); },
      function (error) { answer(id, hostAnswer(error)); });
  });
})();
