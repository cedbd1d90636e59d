// Bridge script of the notification facility: adds "notification" to the
// page's bridge object and replaces the page's Notification with one that
// shows desktop notifications through the host. Does nothing on a page
// without the bridge (the bridge exists in the top frame only).
(function () {
  'use strict';
  const bridge = window.__KESTU__;
  const internals = window.__KESTU_INTERNALS__;
  if (!bridge || !internals) return;

  // Taken now, before any page script can replace them.
  const invoke = bridge.core.invoke;
  const listen = bridge.event.listen;
  const EventTargetCtor = EventTarget;
  const EventCtor = Event;
  const MapCtor = Map;
  const WeakMapCtor = WeakMap;
  const TypeErrorCtor = TypeError;
  const defineProperty = Object.defineProperty;
  const dispatchEvent = EventTarget.prototype.dispatchEvent;
  const call = Function.prototype.call.bind(Function.prototype.call);
  const PREFIX = 'plugin:notification|';

  function command(name, args) {
    return invoke(PREFIX + name, args || {});
  }

  // 'default' until the host was asked; then what it last answered.
  let permission = 'default';
  function granted(value) {
    permission = value ? 'granted' : 'denied';
    return value;
  }
  function permissionOf(promise) {
    return promise.then(function (state) {
      permission = state === 'granted' ? 'granted' : 'denied';
      return permission;
    });
  }

  internals.addPlugin('notification', 'notification', function () {
    return {
      isPermissionGranted: function () { return command('is_permission_granted').then(granted); },
      requestPermission: function () { return permissionOf(command('request_permission')); },
      sendNotification: function (options) {
        return command('notify', typeof options === 'string' ? {title: options} : options);
      },
    };
  });

  // Host id -> the Notification shown under it, until the server closes it.
  const shown = new MapCtor();
  // Notification -> {id, closed}: kept out of the page's reach.
  const state = new WeakMapCtor();

  function fire(target, type) {
    const event = new EventCtor(type);
    const handler = target['on' + type];
    if (typeof handler === 'function') {
      try {
        call(handler, target, event);
      } catch (e) {
        setTimeout(function () { throw e; });
      }
    }
    call(dispatchEvent, target, event);
  }

  // The host tells this window about clicks and closes once it is asked to.
  let watching = false;
  function watch() {
    if (watching) return;
    watching = true;
    listen('notification://action-performed', function (event) {
      const target = shown.get(event.payload && event.payload.id);
      if (target) fire(target, 'click');
    }).then(function () { return command('register_listener', {event: 'actionPerformed'}); });
    listen('notification://closed', function (event) {
      const id = event.payload && event.payload.id;
      const target = shown.get(id);
      if (!target) return;
      shown.delete(id);
      fire(target, 'close');
    }).then(function () { return command('register_listener', {event: 'closed'}); });
  }

  function text(value) {
    return value === undefined || value === null ? '' : String(value);
  }

  class Notification extends EventTargetCtor {
    constructor(title, options) {
      if (arguments.length === 0) {
        throw new TypeErrorCtor("Failed to construct 'Notification': 1 argument required.");
      }
      super();
      options = options || {};
      const fields = {
        title: String(title),
        body: text(options.body),
        icon: text(options.icon),
        tag: text(options.tag),
        lang: text(options.lang),
        dir: options.dir === undefined ? 'auto' : String(options.dir),
        silent: options.silent === undefined ? null : Boolean(options.silent),
        requireInteraction: Boolean(options.requireInteraction),
        data: options.data === undefined ? null : options.data,
      };
      for (const name in fields) defineProperty(this, name, {value: fields[name], enumerable: true});
      this.onclick = null;
      this.onshow = null;
      this.onclose = null;
      this.onerror = null;
      const own = {id: null, closed: false};
      state.set(this, own);
      watch();
      const args = {title: fields.title};
      if (fields.body) args.body = fields.body;
      if (fields.icon) args.icon = fields.icon;
      const self = this;
      command('notify', args).then(function (id) {
        own.id = id;
        if (own.closed) {
          command('cancel', {notifications: [id]});
          return;
        }
        shown.set(id, self);
        fire(self, 'show');
      }, function () {
        fire(self, 'error');
      });
    }

    close() {
      const own = state.get(this);
      if (!own || own.closed) return;
      own.closed = true;
      if (own.id !== null) command('cancel', {notifications: [own.id]});
    }

    static get permission() { return permission; }

    static get maxActions() { return 0; }

    // The promise form and the older callback form.
    static requestPermission(callback) {
      const asked = permissionOf(command('request_permission')).catch(function () {
        permission = 'denied';
        return permission;
      });
      if (typeof callback === 'function') {
        asked.then(function (result) { callback(result); });
      }
      return asked;
    }
  }

  defineProperty(window, 'Notification', {value: Notification, writable: true, configurable: true});
  // The answer is ready by the time the page reads the permission.
  command('is_permission_granted').then(granted, function () {});
})();
