// @ts-check
// The message channel's relay: runs at document start in the top frame of the program's own pages, in the
// channel's own script world (the only world where the channel's handler exists). Takes the bridge's
// messages from the call event on the document, cancels the event to say so, posts the text over the
// channel and sends the host's answer back as the reply event: {"id", "delivered": true, "reply"} or
// {"id", "delivered": false, "reason"}. An empty call only asks whether the relay is there. Scripts of
// the page's world and frames of another origin cannot post to the channel: they never see its handler,
// and another origin's frame cannot reach our document. The host fills in each quoted '@NAME@' with its
// value as a JSON literal.
(function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers ? handlers['@HANDLER@'] : undefined;
  if (!channel) return;
  const REPLY_EVENT = '@REPLY_EVENT@';
  /** @param {unknown} value */
  function answer(value) {
    document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: JSON.stringify(value) }));
  }
  document.addEventListener('@CALL_EVENT@', function (event) {
    const detail = /** @type {CustomEvent<unknown>} */ (event).detail;
    if (typeof detail !== 'string') return;
    event.preventDefault();
    if (detail === '') return;
    let call;
    try {
      call = JSON.parse(detail);
    } catch {
      return;
    }
    Promise.resolve(channel.postMessage(String(call.message))).then(function (reply) {
      answer({ id: call.id, delivered: true, reply: reply });
    }, function (reason) {
      answer({ id: call.id, delivered: false, reason: String(reason) });
    });
  });
})();
