// @ts-check
// Download names: runs at document start in the top frame of the program's own pages, once in the page's
// own world and once in a script world of its own, where the page's scripts can neither see nor remove it.
// The web view carries the name that a link's download attribute gives in a header line: a line feed or
// carriage return in it ends the download before it starts, without a word, and a NUL cuts the name short.
// So before the web view follows a link, each control or format character of the link's download name
// becomes "_", as the host fits the names of every other download: for a click on a link in the document
// (the user's or a script's), seen on its way through the window, and for a script's click on a link that
// is in no document (`link.click()` or a dispatched click), which only the page's own world can see.
(function () {
  'use strict';
  const UNSAFE = /[\p{Cc}\p{Cf}]/gu;

  /** @param {Element} link */
  function fitName(link) {
    const name = link.getAttribute('download');
    const fitted = name === null ? null : name.replace(UNSAFE, '_');
    if (fitted !== name && fitted !== null) link.setAttribute('download', fitted);
  }

  window.addEventListener(
    'click',
    function (event) {
      // The link that the click follows is the innermost one on its way.
      for (const target of event.composedPath()) {
        if (!(target instanceof HTMLAnchorElement || target instanceof HTMLAreaElement)) continue;
        fitName(target);
        return;
      }
    },
    true,
  );

  // A link outside the document has no way through the window: its name is fitted where the click starts.
  const click = HTMLElement.prototype.click;
  for (const kind of [HTMLAnchorElement, HTMLAreaElement]) {
    const dispatchEvent = kind.prototype.dispatchEvent;
    Object.defineProperty(kind.prototype, 'click', {
      configurable: true,
      writable: true,
      /** @this {HTMLElement} */
      value: function () {
        fitName(this);
        return click.call(this);
      },
    });
    Object.defineProperty(kind.prototype, 'dispatchEvent', {
      configurable: true,
      writable: true,
      /**
       * @this {HTMLElement}
       * @param {Event} event
       */
      value: function (event) {
        if (event instanceof Event && event.type === 'click') fitName(this);
        return dispatchEvent.call(this, event);
      },
    });
  }
})();
