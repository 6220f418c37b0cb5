// @ts-check
// The frame watch: runs at document start in every frame of every page, in the watch's own script world
// (the only world where its handler exists), before any script of the frame's own. A document that is not
// the top of its window tells the host it is there, whatever its address or origin: also a sandboxed
// srcdoc or an about:blank written by script, which get no response the host could see. Our page makes no
// frames, so the host then treats the page as holding one of someone else's. The frame's own scripts
// never see the handler and cannot call it or stop this report. The host fills in the quoted '@HANDLER@'
// with the handler's name as a JSON literal.
(function () {
  'use strict';
  if (window === window.top) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const watch = handlers ? handlers['@HANDLER@'] : undefined;
  if (watch) watch.postMessage('');
})();
