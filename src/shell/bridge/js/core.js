// The page's global bridge object, put into the top frame of the program's own
// pages at document start, before the page's own scripts. Calls travel as JSON
// text in a DOM event to the relay of the shell's isolated world, which alone
// can reach the host's message handler and alone adds the invoke key: a page
// script that listens for the call event sees the call, never the key.
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__KESTU__')) return;

  // Taken now, before any page script can replace them.
  const OS_NAME = '__KESTU_OS_NAME__';
  const stringify = JSON.stringify;
  const defineProperty = Object.defineProperty;
  const freeze = Object.freeze;
  const PromiseCtor = Promise;
  const MapCtor = Map;
  const CustomEventCtor = CustomEvent;
  const ErrorCtor = Error;
  const dispatchEvent = EventTarget.prototype.dispatchEvent;
  const addEventListener = EventTarget.prototype.addEventListener;
  const call = Function.prototype.call.bind(Function.prototype.call);
  const apply = Function.prototype.apply;
  const fromCharCode = String.fromCharCode;
  const btoa = window.btoa;
  const doc = document;

  const CALL_EVENT = 'kestu:call';
  const ANSWER_EVENT = 'kestu:answer';

  // id -> {resolve, reject}; an entry is removed on its first answer, so
  // every promise settles exactly once.
  const pending = new MapCtor();
  let nextCallId = 1;

  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += call(apply, fromCharCode, null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function asBytes(args) {
    if (args instanceof ArrayBuffer) return new Uint8Array(args);
    if (ArrayBuffer.isView(args)) return new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
    return null;
  }

  function invoke(cmd, args) {
    return new PromiseCtor(function (resolve, reject) {
      const id = nextCallId++;
      let text;
      try {
        // The call's head starts with its number: the relay relies on that.
        const head = '{"id":' + id + ',"cmd":' + stringify(String(cmd));
        const bytes = asBytes(args);
        if (bytes) {
          text = head + ',"bytes":"' + base64(bytes) + '"}';
        } else {
          const payload = stringify(args === undefined ? {} : args);
          text = head + ',"payload":' + (payload === undefined ? 'null' : payload) + '}';
        }
      } catch (e) {
        reject(String(e && e.message ? e.message : e));
        return;
      }
      pending.set(id, {resolve: resolve, reject: reject});
      call(dispatchEvent, doc, new CustomEventCtor(CALL_EVENT, {detail: text}));
    });
  }

  call(addEventListener, doc, ANSWER_EVENT, function (event) {
    let answer;
    try {
      answer = JSON.parse(event.detail);
    } catch (e) {
      return;
    }
    const entry = answer && pending.get(answer.id);
    if (!entry) return;
    pending.delete(answer.id);
    const result = answer.answer;
    if (result && result.ok === true) {
      entry.resolve(result.value);
    } else {
      entry.reject(result ? result.error : 'invalid bridge answer');
    }
  });

  // Host events: name -> Map(listener id -> handler), delivered in order by
  // __KESTU_INTERNALS__.dispatch.
  const listeners = new MapCtor();
  let nextListenerId = 1;

  function unlisten(name, id) {
    const handlers = listeners.get(name);
    if (!handlers) return;
    handlers.delete(id);
    if (handlers.size === 0) listeners.delete(name);
  }

  function listen(name, handler) {
    if (typeof handler !== 'function') {
      return PromiseCtor.reject('handler must be a function');
    }
    name = String(name);
    const id = nextListenerId++;
    let handlers = listeners.get(name);
    if (!handlers) {
      handlers = new MapCtor();
      listeners.set(name, handlers);
    }
    handlers.set(id, handler);
    return PromiseCtor.resolve(function () {
      unlisten(name, id);
    });
  }

  function dispatch(events) {
    if (!Array.isArray(events)) return;
    for (const item of events) {
      const handlers = item && listeners.get(item.event);
      if (!handlers) continue;
      for (const [id, handler] of Array.from(handlers)) {
        try {
          handler({event: item.event, id: id, payload: item.payload});
        } catch (e) {
          // One listener's fault must not keep the event from the others.
          setTimeout(function () {
            throw e;
          });
        }
      }
    }
  }

  function windowCommand(name, args) {
    return invoke('plugin:window|' + name, args || {});
  }

  const bridge = {
    core: freeze({invoke: invoke}),
    event: freeze({listen: listen, unlisten: unlisten}),
    window: freeze({
      minimize: function () { return windowCommand('minimize'); },
      toggleMaximize: function () { return windowCommand('toggle_maximize'); },
      close: function () { return windowCommand('close'); },
      startDragging: function () { return windowCommand('start_dragging'); },
      isMaximized: function () { return windowCommand('is_maximized'); },
      isFullscreen: function () { return windowCommand('is_fullscreen'); },
      outerPosition: function () { return windowCommand('outer_position'); },
      setPosition: function (x, y) { return windowCommand('set_position', {x: x, y: y}); },
      requestUserAttention: function (kind) {
        return windowCommand('request_user_attention', {kind: kind === undefined ? null : kind});
      },
    }),
    app: freeze({
      getVersion: function () { return invoke('plugin:app|version', {}); },
      getName: function () { return invoke('plugin:app|name', {}); },
    }),
    os: OS_NAME,
  };

  // A plugin script's functions under its key: make(command) builds them,
  // where command(name, args) invokes "plugin:FACILITY|name". A key is set once.
  function addPlugin(key, facility, make) {
    if (Object.prototype.hasOwnProperty.call(bridge, key)) return;
    const prefix = 'plugin:' + facility + '|';
    const functions = make(function (name, args) {
      return invoke(prefix + name, args || {});
    });
    defineProperty(bridge, key, {value: freeze(functions), enumerable: true});
  }

  // The plugin scripts add their keys to this object, so it stays extensible;
  // the global itself cannot be replaced.
  defineProperty(window, '__KESTU__', {value: bridge, enumerable: true});
  defineProperty(window, '__KESTU_INTERNALS__', {
    value: freeze({dispatch: dispatch, addPlugin: addPlugin}),
    enumerable: false,
  });
})();
