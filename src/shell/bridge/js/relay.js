// The relay of the shell's isolated world: only the top frame's shell scripts
// share this world, so only they reach the host's message handler "kestu".
// It puts the invoke key in front of each call text of the main world (the
// key lives only in this world) and hands each answer back tagged with the
// call's id. Answers always resolve: {ok, value|error}. The host answers with
// the JSON text of that object, which goes on as it is: no JSON pass here.
(function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.kestu;
  if (!handler) return;
  // Z85 needs no escaping inside quotes.
  const KEY_HEAD = '{"key":"' + '__KESTU_INVOKE_KEY__' + '",';
  // The head the core script writes; other texts are read in full.
  const CORE_HEAD = /^\{"id":(\d{1,15}),/;
  const hasOwn = Object.prototype.hasOwnProperty;
  // What the host's answer texts begin with ({"error":…,"ok":…} or {"ok":…,"value":…}).
  const ANSWER_HEAD = /^\{"(error|ok)":/;

  function send(id, answerText) {
    document.dispatchEvent(new CustomEvent('kestu:answer',
      {detail: '{"id":' + id + ',"answer":' + answerText + '}'}));
  }

  function fail(id, message) {
    send(id, JSON.stringify({ok: false, error: message}));
  }

  document.addEventListener('kestu:call', function (event) {
    // Page listeners registered later on document do not see the call.
    event.stopImmediatePropagation();
    const text = event.detail;
    if (typeof text !== 'string') return;
    // A text that names a key of its own is judged by that key, never by the
    // relay's: the host reads the last of two equal members, so the relay's,
    // written first, never stands for a key the page wrote.
    let id;
    let message = KEY_HEAD + text.slice(1);
    const head = CORE_HEAD.exec(text);
    if (head) {
      id = Number(head[1]);
    } else {
      let call;
      try {
        call = JSON.parse(text);
      } catch (e) {
        return;
      }
      if (!call || typeof call !== 'object' || typeof call.id !== 'number') return;
      id = call.id;
      if (hasOwn.call(call, 'key') || text[0] !== '{') message = text;
    }
    // The host's answer text comes back as a string value when it answered
    // at once, else as the message of the rejection (see bridge_channel.cpp);
    // it goes on as it is. Any other outcome is WebKit's own.
    handler.postMessage(message).then(
      function (result) {
        if (typeof result === 'string' && ANSWER_HEAD.test(result)) send(id, result);
        else fail(id, 'the host gave no answer');
      },
      function (error) {
        const answer = error && error.message;
        if (typeof answer === 'string' && ANSWER_HEAD.test(answer)) send(id, answer);
        else fail(id, String(answer || error));
      });
  });
})();
