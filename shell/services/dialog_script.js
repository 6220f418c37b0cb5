// @ts-check
// The dialog service's start script; runs at document start after the bridge script. Replaces the page's
// alert (sends the text to the dialog service's message command and returns at once, not waiting for the
// box) and confirm (an async function whose promise resolves to true only for OK). Both refuse a missing
// or null argument with a TypeError and then show no box.
(function () {
  'use strict';
  const bridge = window.HostBridge;
  if (typeof bridge !== 'function') return;
  /** @param {unknown} [message] */
  window.alert = function alert(message) {
    if (message === undefined || message === null) throw new TypeError('alert needs a message');
    bridge('plugin:dialog|message', { message: String(message) }).catch(function () {});
  };
  // @ts-expect-error -- the page's confirm answers with a promise here: the box does not block the page.
  window.confirm = async function confirm(message) {
    if (message === undefined || message === null) throw new TypeError('confirm needs a message');
    return (await bridge('plugin:dialog|confirm', { message: String(message) })) === true;
  };
})();
