#include "shell/bridge/start_scripts.hpp"

#include <nlohmann/json.hpp>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/commands/command_router.hpp"
#include "shell/services/os_info_service.hpp"

namespace tollen::shell {
namespace {

// Runs first, at document start, in every frame of every page. Defines the global function
// `HostBridge(cmd, args = {}, options)` (with `HostBridge.metadata`: the labels of the page's window and
// web view) and the read-only flag `isTollenShell`. Each call registers two one-shot callbacks under
// fresh 32-bit ids from crypto.getRandomValues and POSTs to the bridge scheme with the command in the
// path, the arguments as body (raw bytes for an ArrayBuffer or typed array, JSON otherwise) and as
// headers the caller's headers, the content type, both ids and this run's key. Replies are read by their
// content type (JSON.parse, text, ArrayBuffer) and never evaluated. When a request fails, this and every
// later call go as one JSON message over the web view's message channel. Calls made before a transport
// is available wait in a queue that is looked at every 50 ms.
constexpr std::string_view bridge_script_template = R"js((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, 'HostBridge')) return;
  var KEY = @KEY@;
  var WINDOW_LABEL = @WINDOW_LABEL@;
  var WEBVIEW_LABEL = @WEBVIEW_LABEL@;
  var IPC_PREFIX = @IPC_PREFIX@;
  var HANDLER = @HANDLER@;
  var callbacks = new Map();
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
  function channel() {
    var handlers = window.webkit && window.webkit.messageHandlers;
    return handlers ? handlers[HANDLER] : undefined;
  }
  function ready() {
    return useChannel ? channel() !== undefined : typeof window.fetch === 'function';
  }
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
    Promise.resolve(channel().postMessage(JSON.stringify(message))).then(function (reply) {
      var answer = typeof reply === 'string' ? JSON.parse(reply) : reply;
      var value = answer.kind === 'bytes' ? new Uint8Array(answer.value).buffer : answer.value;
      settle(answer.ok === true ? call.callback : call.error, value);
    }, function (reason) {
      settle(call.error, String(reason));
    });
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

// Runs at document start after the bridge. Replaces the page's alert (sends the text to the dialog
// service's message command and returns at once, not waiting for the box) and confirm (an async function
// whose promise resolves to true only for OK). Both refuse a missing or null argument with a TypeError
// and then show no box.
constexpr std::string_view dialog_script = R"js((function () {
  'use strict';
  var bridge = window.HostBridge;
  if (typeof bridge !== 'function') return;
  window.alert = function alert(message) {
    if (message === undefined || message === null) throw new TypeError('alert needs a message');
    bridge('plugin:dialog|message', { message: String(message) }).catch(function () {});
  };
  window.confirm = async function confirm(message) {
    if (message === undefined || message === null) throw new TypeError('confirm needs a message');
    return (await bridge('plugin:dialog|confirm', { message: String(message) })) === true;
  };
})();
)js";

// Runs at document start after the dialog script, before any page script. Defines the global
// `HostOsInfo`, a frozen object with the running system's facts; the page cannot replace it.
constexpr std::string_view os_info_script_template = R"js((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, 'HostOsInfo')) return;
  Object.defineProperty(window, 'HostOsInfo', {
    value: Object.freeze(@FACTS@),
    writable: false,
    configurable: false,
    enumerable: true
  });
})();
)js";

std::string js_literal(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string fill(std::string_view script, std::string_view placeholder, const std::string& value) {
    std::string filled(script);
    for (auto at = filled.find(placeholder); at != std::string::npos;
         at = filled.find(placeholder, at + value.size())) {
        filled.replace(at, placeholder.size(), value);
    }
    return filled;
}

}  // namespace

std::string bridge_start_script(const BridgeScriptValues& values) {
    std::string script(bridge_script_template);
    script = fill(script, "@KEY@", js_literal(values.key));
    script = fill(script, "@WINDOW_LABEL@", js_literal(values.window_label));
    script = fill(script, "@WEBVIEW_LABEL@", js_literal(values.webview_label));
    script = fill(script, "@IPC_PREFIX@", js_literal(bridge::ipc_url_prefix));
    script = fill(script, "@HANDLER@", js_literal(bridge::message_handler_name));
    return script;
}

std::string dialog_start_script() {
    return std::string(dialog_script);
}

std::string os_info_start_script(const OsFacts& facts) {
    const nlohmann::json values = {
        {"eol", facts.eol},
        {"os_type", facts.os_type},
        {"platform", facts.platform},
        {"family", facts.family},
        {"version", facts.version},
        {"arch", facts.arch},
        {"exe_extension", facts.exe_extension},
    };
    return fill(os_info_script_template, "@FACTS@", js_literal(values));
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
