// @ts-check
// The bridge: the first start script, at document start, in the top frame of the program's own pages.
// Defines the global function `HostBridge(cmd, args = {}, options)` (with `HostBridge.metadata`: the
// labels of the page's window and web view) and the read-only flag `isTollenShell`. Each call registers
// two one-shot callbacks under fresh 32-bit ids from crypto.getRandomValues and POSTs to the bridge scheme
// with the command in the path, the arguments as body (raw bytes for an ArrayBuffer or typed array, JSON
// otherwise) and as headers the caller's headers, the content type, both ids and this run's key. Replies
// are read by their content type (JSON.parse, text, ArrayBuffer) and never evaluated. When a request
// fails, this and every later call go as one JSON message over the web view's message channel, handed to
// the channel's relay (channel_relay.js) as a cancelable event on the document that the relay cancels
// when it takes it. Calls made before a transport is available wait in a queue that is looked at every
// 50 ms. The host fills in each quoted '@NAME@' with its value as a JSON literal.
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, 'HostBridge')) return;
  const KEY = '@KEY@';
  const WINDOW_LABEL = '@WINDOW_LABEL@';
  const WEBVIEW_LABEL = '@WEBVIEW_LABEL@';
  const IPC_PREFIX = '@IPC_PREFIX@';
  const CALL_EVENT = '@CALL_EVENT@';
  const REPLY_EVENT = '@REPLY_EVENT@';

  /**
   * @typedef {object} Call
   * @property {string} cmd
   * @property {number} callback
   * @property {number} error
   * @property {Headers} headers
   * @property {Uint8Array | null} bytes
   * @property {string | null | undefined} json
   */

  /** @type {Map<number, ((value: unknown) => void) | null>} */
  const callbacks = new Map();
  /** @type {Map<number, Call>} */
  const relayed = new Map();
  let nextRelayId = 1;
  let useChannel = false;
  /** @type {Call[]} */
  let queue = [];
  /** @type {ReturnType<typeof setInterval> | null} */
  let poller = null;

  function freshId() {
    let id;
    do {
      id = crypto.getRandomValues(new Uint32Array(1))[0];
    } while (callbacks.has(id));
    return id;
  }
  /**
   * @param {number} id
   * @param {unknown} value
   */
  function settle(id, value) {
    const callback = callbacks.get(id);
    if (callback) callback(value);
  }
  /**
   * Hands text to the relay of the message channel; true when the relay took it. Empty text only asks
   * whether the relay is there.
   * @param {string} text
   */
  function relay(text) {
    return !document.dispatchEvent(new CustomEvent(CALL_EVENT, { detail: text, cancelable: true }));
  }
  function ready() {
    return useChannel ? relay('') : typeof window.fetch === 'function';
  }
  document.addEventListener(REPLY_EVENT, function (event) {
    let answer;
    try {
      answer = JSON.parse(/** @type {CustomEvent<string>} */ (event).detail);
    } catch {
      return;
    }
    const call = relayed.get(answer.id);
    if (!call) return;
    relayed.delete(answer.id);
    if (answer.delivered !== true) {
      settle(call.error, String(answer.reason));
      return;
    }
    const reply = typeof answer.reply === 'string' ? JSON.parse(answer.reply) : answer.reply;
    const value = reply.kind === 'bytes' ? new Uint8Array(reply.value).buffer : reply.value;
    settle(reply.ok === true ? call.callback : call.error, value);
  });
  /**
   * What the bridge sends in place of a value JSON.stringify would write otherwise: a Map as an object, an
   * ArrayBuffer or typed array as a list of numbers.
   * @param {string} _key
   * @param {unknown} item
   */
  function sendable(_key, item) {
    if (item instanceof Map) return Object.fromEntries(item);
    if (item instanceof ArrayBuffer) return Array.from(new Uint8Array(item));
    if (ArrayBuffer.isView(item) && !(item instanceof DataView)) {
      return Array.from(/** @type {ArrayLike<number>} */ (/** @type {unknown} */ (item)));
    }
    return item;
  }
  // Deeper than this, a value is written through `sendable` (which also meets a cycle as JSON.stringify
  // does, with its TypeError).
  const PLAIN_DEPTH = 500;
  /**
   * Whether JSON.stringify writes a value as the bridge sends it without `sendable`: nothing it reaches is
   * a Map, a buffer or view, a BigInt, or has a toJSON (whose result could be any of these). A replacer
   * function costs the engine several times its own pace on large arguments, so only values that need
   * one take it. The walk is shaped for the engine's first tiers, as a large call meets it cold: objects
   * are looked at outside the lists' loop, their keys by for-in (no array made for each).
   * @param {unknown} value
   * @param {number} depth
   * @returns {boolean}
   */
  function plainValue(value, depth) {
    if (typeof value === 'object' && value !== null) return plainObject(value, depth);
    if (typeof value === 'function') {
      return typeof (/** @type {{ toJSON?: unknown }} */ (value)).toJSON !== 'function';
    }
    return typeof value !== 'bigint';
  }
  /**
   * @param {object} value
   * @param {number} depth
   * @returns {boolean}
   */
  function plainObject(value, depth) {
    const item = /** @type {Record<string, unknown>} */ (value);
    if (depth > PLAIN_DEPTH || typeof item.toJSON === 'function' || item instanceof Map ||
        item instanceof ArrayBuffer || ArrayBuffer.isView(item)) {
      return false;
    }
    if (Array.isArray(item)) return plainList(item, depth);
    for (const key in item) {
      if (!Object.hasOwn(item, key)) continue;
      const inner = item[key];
      if ((typeof inner === 'object' || typeof inner === 'function' || typeof inner === 'bigint') &&
          !plainValue(inner, depth + 1)) {
        return false;
      }
    }
    return true;
  }
  /**
   * @param {unknown[]} list
   * @param {number} depth
   * @returns {boolean}
   */
  function plainList(list, depth) {
    for (let i = 0; i < list.length; i++) {
      const inner = list[i];
      if ((typeof inner === 'object' || typeof inner === 'function' || typeof inner === 'bigint') &&
          !plainValue(inner, depth + 1)) {
        return false;
      }
    }
    return true;
  }
  /** @param {unknown} value */
  function toJson(value) {
    return plainValue(value, 0) ? JSON.stringify(value) : JSON.stringify(value, sendable);
  }
  /** @param {unknown} value */
  function rawBytes(value) {
    if (value instanceof ArrayBuffer) return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    return null;
  }
  /**
   * @param {unknown} cmd
   * @param {unknown} args
   * @param {{ headers?: HeadersInit } | undefined} options
   * @param {number} callback
   * @param {number} error
   * @returns {Call}
   */
  function prepare(cmd, args, options, callback, error) {
    const headers = new Headers(options && options.headers ? options.headers : undefined);
    const bytes = rawBytes(args);
    return {
      cmd: String(cmd),
      callback: callback,
      error: error,
      headers: headers,
      bytes: bytes,
      json: bytes ? null : toJson(args)
    };
  }
  /** @param {Call} call */
  function sendFetch(call) {
    const headers = new Headers(call.headers);
    headers.set('Content-Type', call.bytes ? 'application/octet-stream' : 'application/json');
    headers.set('Tollen-Callback', String(call.callback));
    headers.set('Tollen-Error', String(call.error));
    headers.set('Tollen-Invoke-Key', KEY);
    if (call.bytes) headers.set('Tollen-Body-Length', String(call.bytes.byteLength));
    window.fetch(IPC_PREFIX + encodeURIComponent(call.cmd), {
      method: 'POST',
      // The page has no shared memory: its byte arrays are views of ordinary buffers.
      body: call.bytes ? /** @type {Uint8Array<ArrayBuffer>} */ (call.bytes) : call.json,
      headers: headers
    }).then(function (response) {
      const type = (response.headers.get('Content-Type') || '').toLowerCase();
      /** @type {Promise<unknown>} */
      let read;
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
  /** @param {Call} call */
  function sendChannel(call) {
    /** @type {Record<string, string>} */
    const headers = {};
    call.headers.forEach(function (value, name) { headers[name] = value; });
    const message = {
      cmd: call.cmd,
      callback: call.callback,
      error: call.error,
      payloadKind: call.bytes ? 'bytes' : 'json',
      payload: call.bytes ? Array.from(call.bytes) : JSON.parse(call.json === undefined ? 'null' : String(call.json)),
      headers: headers,
      key: KEY
    };
    const id = nextRelayId++;
    relayed.set(id, call);
    if (!relay(JSON.stringify({ id: id, message: JSON.stringify(message) }))) {
      relayed.delete(id);
      settle(call.error, 'the message channel is not available');
    }
  }
  /** @param {Call} call */
  function send(call) {
    if (useChannel) sendChannel(call); else sendFetch(call);
  }
  function flush() {
    if (!ready()) return;
    if (poller !== null) clearInterval(poller);
    poller = null;
    const waiting = queue;
    queue = [];
    waiting.forEach(send);
  }
  /** @param {Call} call */
  function submit(call) {
    if (queue.length === 0 && ready()) {
      send(call);
      return;
    }
    queue.push(call);
    if (poller === null) poller = setInterval(flush, 50);
  }
  /**
   * @param {unknown} cmd
   * @param {unknown} [args]
   * @param {{ headers?: HeadersInit }} [options]
   * @returns {Promise<unknown>}
   */
  function HostBridge(cmd, args, options) {
    if (args === undefined) args = {};
    return new Promise(function (resolve, reject) {
      const callback = freshId();
      callbacks.set(callback, null);  // reserved, so that the error id differs
      const error = freshId();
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
