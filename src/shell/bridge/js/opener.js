// Bridge script of the opener facility: adds "opener" to the page's bridge
// object and hands the links that a browser would open in a new tab to the
// system's handler instead. Does nothing on a page without the bridge.
(function () {
  'use strict';
  const internals = window.__KESTU_INTERNALS__;
  if (!window.__KESTU__ || !internals) return;
  let openUrl = null;
  internals.addPlugin('opener', 'opener', function (command) {
    openUrl = function (url) { return command('open_url', {url: url}); };
    return {openUrl: openUrl};
  });
  if (!openUrl) return;

  // Taken now, before any page script can replace them.
  const call = Function.prototype.call.bind(Function.prototype.call);
  function getter(proto, name) {
    return Object.getOwnPropertyDescriptor(proto, name).get;
  }
  const anchorHref = getter(HTMLAnchorElement.prototype, 'href');
  const anchorTarget = getter(HTMLAnchorElement.prototype, 'target');
  const anchorProtocol = getter(HTMLAnchorElement.prototype, 'protocol');
  const baseTarget = getter(HTMLBaseElement.prototype, 'target');
  const localName = getter(Element.prototype, 'localName');
  const namespaceURI = getter(Element.prototype, 'namespaceURI');
  const hasAttribute = Element.prototype.hasAttribute;
  const querySelector = Document.prototype.querySelector;
  const composedPath = Event.prototype.composedPath;
  const preventDefault = Event.prototype.preventDefault;
  const defaultPrevented = getter(Event.prototype, 'defaultPrevented');
  const consoleError = console.error;
  const logger = console;
  const addEventListener = EventTarget.prototype.addEventListener;
  const HTML = 'http://www.w3.org/1999/xhtml';
  const PROTOCOLS = {'http:': true, 'https:': true, 'mailto:': true, 'tel:': true};
  const doc = document;

  // The first HTML anchor with an address along the path, shadow trees included.
  function firstAnchor(event) {
    const path = call(composedPath, event);
    for (let i = 0; i < path.length; i++) {
      const node = path[i];
      if (!node || node.nodeType !== 1) continue;
      if (call(localName, node) !== 'a' || call(namespaceURI, node) !== HTML) continue;
      if (call(hasAttribute, node, 'href')) return node;
    }
    return null;
  }

  function targetOf(anchor) {
    if (call(hasAttribute, anchor, 'target')) return call(anchorTarget, anchor);
    const base = call(querySelector, doc, 'base[target]');
    return base ? call(baseTarget, base) : '';
  }

  // On the window, after the page's own listeners: a click that the page
  // already took (its default prevented) is left alone.
  call(addEventListener, window, 'click', function (event) {
    if (call(defaultPrevented, event)) return;
    if (event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = firstAnchor(event);
    if (!anchor) return;
    if (targetOf(anchor) !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    if (PROTOCOLS[call(anchorProtocol, anchor)] !== true) return;
    call(preventDefault, event);
    openUrl(call(anchorHref, anchor)).catch(function (error) {
      call(consoleError, logger, error);
    });
  });
})();
