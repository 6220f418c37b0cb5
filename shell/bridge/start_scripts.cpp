#include "shell/bridge/start_scripts.hpp"

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/bridge/script_template.hpp"
#include "shell/commands/command_router.hpp"

namespace tollen::shell {
namespace {

// Runs first, at document start, in the top frame of the program's own pages. Defines the global function
// `HostBridge(cmd, args = {}, options)` (with `HostBridge.metadata`: the labels of the page's window and
// web view) and the read-only flag `isTollenShell`. Each call registers two one-shot callbacks under
// fresh 32-bit ids from crypto.getRandomValues and POSTs to the bridge scheme with the command in the
// path, the arguments as body (raw bytes for an ArrayBuffer or typed array, JSON otherwise) and as
// headers the caller's headers, the content type, both ids and this run's key. Replies are read by their
// content type (JSON.parse, text, ArrayBuffer) and never evaluated. When a request fails, this and every
// later call go as one JSON message over the web view's message channel, handed to the channel's relay
// (below) as a cancelable event on the document that the relay cancels when it takes it. Calls made
// before a transport is available wait in a queue that is looked at every 50 ms.
constexpr std::string_view bridge_script_template = R"js((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, 'HostBridge')) return;
  var KEY = @KEY@;
  var WINDOW_LABEL = @WINDOW_LABEL@;
  var WEBVIEW_LABEL = @WEBVIEW_LABEL@;
  var IPC_PREFIX = @IPC_PREFIX@;
  var CALL_EVENT = @CALL_EVENT@;
  var REPLY_EVENT = @REPLY_EVENT@;
  var callbacks = new Map();
  var relayed = new Map();
  var nextRelayId = 1;
  var useChannel = false;
  var queue = [];
  var poller = null;

  function freshId() {
    var id;
    do {
      id = crypto.getRandomValues(new Uint32Array(1))[0];
    } while (callbacks.has(id));
    return id;
  }
  function settle(id, value) {
    var callback = callbacks.get(id);
    if (callback) callback(value);
  }
  // Hands text to the relay of the message channel; true when the relay took it. Empty text only asks
  // whether the relay is there.
  function relay(text) {
    return !document.dispatchEvent(new CustomEvent(CALL_EVENT, { detail: text, cancelable: true }));
  }
  function ready() {
    return useChannel ? relay('') : typeof window.fetch === 'function';
  }
  document.addEventListener(REPLY_EVENT, function (event) {
    var answer;
    try {
      answer = JSON.parse(event.detail);
    } catch (reason) {
      return;
    }
    var call = relayed.get(answer.id);
    if (!call) return;
    relayed.delete(answer.id);
    if (answer.delivered !== true) {
      settle(call.error, String(answer.reason));
      return;
    }
    var reply = typeof answer.reply === 'string' ? JSON.parse(answer.reply) : answer.reply;
    var value = reply.kind === 'bytes' ? new Uint8Array(reply.value).buffer : reply.value;
    settle(reply.ok === true ? call.callback : call.error, value);
  });
  function toJson(value) {
    return JSON.stringify(value, function (key, item) {
      if (item instanceof Map) return Object.fromEntries(item);
      if (item instanceof ArrayBuffer) return Array.from(new Uint8Array(item));
      if (ArrayBuffer.isView(item) && !(item instanceof DataView)) return Array.from(item);
      return item;
    });
  }
  function rawBytes(value) {
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    return null;
  }
  function prepare(cmd, args, options, callback, error) {
    var headers = new Headers(options && options.headers ? options.headers : undefined);
    var bytes = rawBytes(args);
    return {
      cmd: String(cmd),
      callback: callback,
      error: error,
      headers: headers,
      bytes: bytes,
      json: bytes ? null : toJson(args)
    };
  }
  function sendFetch(call) {
    var headers = new Headers(call.headers);
    headers.set('Content-Type', call.bytes ? 'application/octet-stream' : 'application/json');
    headers.set('Tollen-Callback', String(call.callback));
    headers.set('Tollen-Error', String(call.error));
    headers.set('Tollen-Invoke-Key', KEY);
    if (call.bytes) headers.set('Tollen-Body-Length', String(call.bytes.byteLength));
    window.fetch(IPC_PREFIX + encodeURIComponent(call.cmd), {
      method: 'POST',
      body: call.bytes ? call.bytes : call.json,
      headers: headers
    }).then(function (response) {
      var type = (response.headers.get('Content-Type') || '').toLowerCase();
      var read;
      if (type.indexOf('application/json') === 0) {
        read = response.text().then(function (text) { return JSON.parse(text); });
      } else if (type.indexOf('text/plain') === 0) {
        read = response.text();
      } else {
        read = response.arrayBuffer();
      }
      read.then(function (value) {
        settle(response.ok ? call.callback : call.error, value);
      }, function (reason) {
        settle(call.error, String(reason));
      });
    }, function () {
      useChannel = true;
      submit(call);
    });
  }
  function sendChannel(call) {
    var headers = {};
    call.headers.forEach(function (value, name) { headers[name] = value; });
    var message = {
      cmd: call.cmd,
      callback: call.callback,
      error: call.error,
      payloadKind: call.bytes ? 'bytes' : 'json',
      payload: call.bytes ? Array.from(call.bytes) : JSON.parse(call.json === undefined ? 'null' : call.json),
      headers: headers,
      key: KEY
    };
    var id = nextRelayId++;
    relayed.set(id, call);
    if (!relay(JSON.stringify({ id: id, message: JSON.stringify(message) }))) {
      relayed.delete(id);
      settle(call.error, 'the message channel is not available');
    }
  }
  function send(call) {
    if (useChannel) sendChannel(call); else sendFetch(call);
  }
  function flush() {
    if (!ready()) return;
    clearInterval(poller);
    poller = null;
    var waiting = queue;
    queue = [];
    waiting.forEach(send);
  }
  function submit(call) {
    if (queue.length === 0 && ready()) {
      send(call);
      return;
    }
    queue.push(call);
    if (poller === null) poller = setInterval(flush, 50);
  }
  function HostBridge(cmd, args, options) {
    if (args === undefined) args = {};
    return new Promise(function (resolve, reject) {
      var callback = freshId();
      callbacks.set(callback, null);  // reserved, so that the error id differs
      var error = freshId();
      callbacks.set(callback, function (value) {
        callbacks.delete(callback);
        callbacks.delete(error);
        resolve(value);
      });
      callbacks.set(error, function (value) {
        callbacks.delete(callback);
        callbacks.delete(error);
        reject(value);
      });
      try {
        submit(prepare(cmd, args, options, callback, error));
      } catch (reason) {
        callbacks.delete(callback);
        callbacks.delete(error);
        throw reason;
      }
    });
  }
  Object.defineProperty(HostBridge, 'metadata', {
    value: Object.freeze({
      currentWindow: Object.freeze({ label: WINDOW_LABEL }),
      currentWebview: Object.freeze({ label: WEBVIEW_LABEL })
    })
  });
  Object.defineProperty(window, 'HostBridge', { value: HostBridge, enumerable: true });
  Object.defineProperty(window, 'isTollenShell', { value: true, enumerable: true });
})();
)js";

// Runs at document start in the top frame of the program's own pages, in the message channel's own
// script world (the only world where the channel's handler exists). Takes the bridge's messages from the
// call event on the document, cancels the event to say so, posts the text over the channel and sends
// the host's answer back as the reply event: {"id", "delivered": true, "reply"} or {"id", "delivered":
// false, "reason"}. An empty call only asks whether the relay is there. Scripts of the page's world and
// frames of another origin cannot post to the channel: they never see its handler, and another
// origin's frame cannot reach our document.
constexpr std::string_view channel_relay_script_template = R"js((function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers ? handlers[@HANDLER@] : undefined;
  if (!channel) return;
  var REPLY_EVENT = @REPLY_EVENT@;
  function answer(value) {
    document.dispatchEvent(new CustomEvent(REPLY_EVENT, { detail: JSON.stringify(value) }));
  }
  document.addEventListener(@CALL_EVENT@, function (event) {
    if (typeof event.detail !== 'string') return;
    event.preventDefault();
    if (event.detail === '') return;
    var call;
    try {
      call = JSON.parse(event.detail);
    } catch (reason) {
      return;
    }
    Promise.resolve(channel.postMessage(String(call.message))).then(function (reply) {
      answer({ id: call.id, delivered: true, reply: reply });
    }, function (reason) {
      answer({ id: call.id, delivered: false, reason: String(reason) });
    });
  });
})();
)js";

}  // namespace

std::string bridge_start_script(const BridgeScriptValues& values) {
    return fill_script_template(bridge_script_template, {{"@KEY@", values.key},
                                                         {"@WINDOW_LABEL@", values.window_label},
                                                         {"@WEBVIEW_LABEL@", values.webview_label},
                                                         {"@IPC_PREFIX@", bridge::ipc_url_prefix},
                                                         {"@CALL_EVENT@", bridge::channel_call_event},
                                                         {"@REPLY_EVENT@", bridge::channel_reply_event}});
}

std::string channel_relay_script() {
    return fill_script_template(channel_relay_script_template,
                                {{"@HANDLER@", bridge::message_handler_name},
                                 {"@CALL_EVENT@", bridge::channel_call_event},
                                 {"@REPLY_EVENT@", bridge::channel_reply_event}});
}

std::vector<std::string> start_scripts(const BridgeScriptValues& values, const CommandRouter& router) {
    std::vector<std::string> scripts{bridge_start_script(values)};
    for (const auto& service : router.services()) {
        if (auto script = service->start_script()) {
            scripts.push_back(std::move(*script));
        }
    }
    return scripts;
}

}  // namespace tollen::shell
