// @ts-check
// Download names: runs at document start in the top frame of the program's own pages, in a script world
// of its own, where the page's scripts can neither see nor remove it. The web view carries the name that a
// link's download attribute gives in a header line: a line feed or carriage return in it ends the
// download before it starts, without a word, and a NUL cuts the name short. So before the web view acts on
// a click on a link in the document (the user's or a script's), each control or format character of the
// link's download name becomes "_", as the host fits the names of every other download.
(function () {
  'use strict';
  const UNSAFE = /[\p{Cc}\p{Cf}]/gu;
  window.addEventListener(
    'click',
    function (event) {
      // The link that the click follows is the innermost one on its way.
      for (const target of event.composedPath()) {
        if (!(target instanceof HTMLAnchorElement || target instanceof HTMLAreaElement)) continue;
        const name = target.getAttribute('download');
        const fitted = name === null ? null : name.replace(UNSAFE, '_');
        if (fitted !== name && fitted !== null) target.setAttribute('download', fitted);
        return;
      }
    },
    true,
  );
})();
