// Runs the shell's real start scripts in Node with a stand-in fetch and message channel, for
// tests/start_scripts_test.cpp: the page's scripts in the main context, the channel's relay in a context
// of its own (its script world) that shares the document and alone holds the channel. Replies come from
// the test, in the exact form the host sends them; every request the scripts make is recorded, and the
// results are printed as one line "RESULTS <JSON>".
//
//   node start_scripts_harness.js <scripts.json: {"page": [...], "relay": "..."}> <replies.json>
'use strict';
const fs = require('fs');
const vm = require('vm');
const [scriptsPath, repliesPath] = process.argv.slice(2);
const replies = JSON.parse(fs.readFileSync(repliesPath, 'utf8'));
const results = {};
const requests = [];
const channelMessages = [];
let failFetch = false;
globalThis.window = globalThis;
globalThis.document = new EventTarget();
const relayWorld = vm.createContext({ document: globalThis.document, CustomEvent });
relayWorld.window = relayWorld;

const tableBodies = [];
const stubFetch = async (url, init) => {
  if (url.endsWith('/plugin%3Atest%7Ctable')) {  // the JSON table's calls: only their text is looked at
    tableBodies.push(init.body);
    return new Promise(() => {});
  }
  const headers = {};
  new Headers(init.headers).forEach((value, name) => { headers[name] = value; });
  const body = init.body === null || init.body === undefined ? []
    : typeof init.body === 'string' ? Array.from(Buffer.from(init.body, 'utf8'))
    : Array.from(new Uint8Array(init.body.buffer, init.body.byteOffset, init.body.byteLength));
  requests.push({ url, method: init.method, headers, body });
  if (failFetch) throw new TypeError('Load failed');
  const reply = (replies.transport[decodeURIComponent(url.slice('tollen-ipc://localhost/'.length))] || []).shift();
  if (!reply) return new Promise(() => {});
  return new Response(reply.body.length ? new Uint8Array(reply.body) : null,
                      { status: reply.status, headers: reply.headers });
};
relayWorld.webkit = { messageHandlers: { tollenIpc: { postMessage: async (text) => {
  channelMessages.push(text);
  const reply = (replies.channel[JSON.parse(text).cmd] || []).shift();
  return reply === undefined ? new Promise(() => {}) : reply;
} } } };
delete globalThis.fetch;  // no transport yet: the first call must wait in the queue

const scripts = JSON.parse(fs.readFileSync(scriptsPath, 'utf8'));
for (const script of scripts.page) vm.runInThisContext(script);
vm.runInContext(scripts.relay, relayWorld);

const show = (value) => {
  if (value instanceof ArrayBuffer) return { arrayBuffer: Array.from(new Uint8Array(value)) };
  if (value instanceof Error) return { error: value.constructor.name };
  return value === undefined ? { undefined: true } : value;
};
const settle = (promise) => promise.then((v) => ({ ok: true, value: show(v) }), (e) => ({ ok: false, value: show(e) }));
const within = (promise) => Promise.race([promise, new Promise((r) => setTimeout(() => r('still pending'), 5000))]);
const attempt = (action) => { try { action(); return 'no error'; } catch (e) { return e.constructor.name; } };

(async () => {
  const queued = settle(HostBridge('plugin:test|json'));
  results.requestsWithoutTransport = requests.length;
  globalThis.fetch = stubFetch;
  results.queued = await within(queued);

  results.json = await within(settle(HostBridge('plugin:test|json')));
  results.text = await within(settle(HostBridge('plugin:test|text')));
  results.bytes = await within(settle(HostBridge('plugin:test|bytes')));
  results.error = await within(settle(HostBridge('plugin:test|error')));
  results.scriptAsJson = await within(settle(HostBridge('plugin:test|script-json')));
  results.scriptAsJavaScript = await within(settle(HostBridge('plugin:test|script-js')));
  results.raw = await within(settle(HostBridge('plugin:test|raw', new Uint8Array([1, 2, 3]).subarray(1),
                                               { headers: { path: '%2Fa', options: 'undefined' } })));
  results.mapped = await within(settle(HostBridge('plugin:test|mapped',
      { m: new Map([['k', 1]]), u: new Uint8Array([9, 8]), b: new Uint8Array([7]).buffer })));

  // Arguments as JSON: the text of each value, with Maps, buffers and typed arrays wherever they are.
  const deep = (depth, bottom) => { let v = bottom; for (let i = 0; i < depth; i++) v = [v]; return v; };
  const table = [
    ['plain', { a: [1, 'x', true, null, 1.5], b: { c: {} }, e: [] }, '{"a":[1,"x",true,null,1.5],"b":{"c":{}},"e":[]}'],
    ['Map in a list', [new Map([['k', 1]]), 2], '[{"k":1},2]'],
    ['typed array in an object', { u: new Uint16Array([1, 300]), f: new Float32Array([0.5]) }, '{"u":[1,300],"f":[0.5]}'],
    ['buffer deep in lists', { a: { b: [[new Uint8Array([7, 8]).buffer]] } }, '{"a":{"b":[[[7,8]]]}}'],
    ['Map in a Map', new Map([['a', new Map([['b', [new Int8Array([-1])]]])]]), '{"a":{"b":[[-1]]}}'],
    ['DataView stays an object', { d: new DataView(new ArrayBuffer(2)) }, '{"d":{}}'],
    ['toJSON making a Map', [{ toJSON: () => new Map([['m', new Uint8Array([1])]]) }], '[{"m":[1]}]'],
    ['toJSON given its key', { k: { toJSON: (key) => key + '!' } }, '{"k":"k!"}'],
    ['Date', { d: new Date(0) }, '{"d":"1970-01-01T00:00:00.000Z"}'],
    ['toJSON not a function', { toJSON: 1 }, '{"toJSON":1}'],
    ['function with toJSON', { f: Object.assign(() => 1, { toJSON: () => new Map([['a', 1]]) }) }, '{"f":{"a":1}}'],
    ['Map subclass with toJSON', [new (class extends Map { toJSON() { return 'mine'; } })()], '["mine"]'],
    ['getter giving a Map', { get m() { return new Map([['g', 1]]); } }, '{"m":{"g":1}}'],
    ['dropped as JSON drops them',
     { u: undefined, f() {}, s: Symbol('s'), [Symbol('k')]: new Map(), list: [undefined, () => 1, Symbol('t'), , 4] },
     '{"list":[null,null,null,null,4]}'],
    ['unseen properties', Object.create({ inherited: new Map([['i', 1]]) }, {
      own: { value: 1, enumerable: true }, hidden: { value: new Map([['h', 1]]), enumerable: false } }), '{"own":1}'],
    ['boxed primitives', [Object(3), Object('s'), Object(false)], '[3,"s",false]'],
    ['Map deeper than any walk', deep(600, new Map([['k', 1]])), '['.repeat(600) + '{"k":1}' + ']'.repeat(600)],
    ['plain and deep', deep(600, 1), '['.repeat(600) + '1' + ']'.repeat(600)],
    ['number', 5, '5'],
    ['string', 's', '"s"'],
    ['null', null, 'null'],
    ['nothing', undefined, '{}'],
  ];
  results.jsonTable = table.map(([name, value, expected]) => {
    HostBridge('plugin:test|table', value);
    return { name, expected, sent: tableBodies.pop() ?? 'nothing sent' };
  });
  const cyclic = { list: [] };
  cyclic.list.push(cyclic);
  results.jsonRefused = [await settle(HostBridge('plugin:test|table', cyclic)),
                         await settle(HostBridge('plugin:test|table', { n: [1n] }))];

  results.alertNull = attempt(() => alert(null));
  results.alertNothing = attempt(() => alert());
  const before = requests.length;
  results.alertReturn = show(alert('hello'));
  results.alertSentBeforeAnswer = requests.length - before;
  results.confirmNull = await within(settle(confirm(null)));
  results.confirmNothing = await within(settle(confirm()));
  results.confirmOk = await within(settle(confirm('Clear?')));
  results.confirmCancel = await within(settle(confirm('Clear?')));

  results.osInfo = Object.assign({}, HostOsInfo);
  results.osAssign = attempt(() => { HostOsInfo = { platform: 'x' }; });
  results.osRedefine = attempt(() => Object.defineProperty(window, 'HostOsInfo', { value: { platform: 'x' } }));
  results.osFieldAssign = attempt(() => { HostOsInfo.platform = 'windows'; });
  results.osPlatformAfter = HostOsInfo.platform;
  results.bridgeAssign = attempt(() => { window.HostBridge = null; });
  results.inShell = window.isTollenShell;
  results.metadata = HostBridge.metadata;

  failFetch = true;
  const fetchesBefore = requests.length;
  results.viaChannel = await within(settle(HostBridge('plugin:test|channel-json')));
  results.viaChannelBytes = await within(settle(HostBridge('plugin:test|channel-bytes', new Uint8Array([5, 6]))));
  results.fetchesAfterFailure = requests.length - fetchesBefore;
  results.channelMessages = channelMessages;
  results.channelInPageWorld = typeof window.webkit;
  results.requests = requests;
  results.scriptRan = globalThis.pwned !== undefined;
  console.log('RESULTS ' + JSON.stringify(results));
  process.exit(0);
})().catch((e) => { console.log('RESULTS ' + JSON.stringify({ harnessError: String(e && e.stack || e) })); process.exit(1); });
