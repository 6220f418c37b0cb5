// The scenarios of the bridge memory benchmark, run alike in Tollen's page (bridgeMemory.bench.ts) and in
// the bare program's (bare_scheme.cpp): each sends its bodies, one once the last has ended. Meanwhile a
// worker sends small calls (whileSmallCalls, below; the photo benchmark's scenarios use it too). `send`
// is the program's way of calling:
//   keyless(bytes)        raw bytes without the bridge's key
//   call(command, args)   JSON arguments, as the bridge sends them
//   raw(bytes, length)    raw bytes whose size the call says is `length` (null: says none)
//   small                 the small call: { url, init } for fetch
// bridgeScenario(name, send) answers { ends: how each large call ended, took: the time from making the
// large call's body to its answer in ms, small: the small calls' times in ms }.
globalThis.bridgeScenario = async function (name, send) {
  const MiB = 1024 * 1024;
  const raw = (size) => {
    const bytes = new Uint8Array(size);
    for (let i = 0; i < size; i += 4096) bytes[i] = i & 255;
    return bytes;
  };
  const numbers = (count) => {
    const list = new Array(count);
    for (let i = 0; i < count; i++) list[i] = (i * 7919) & 255;
    return list;
  };
  // A list whose JSON text "[{},{},…]" is about `size` bytes.
  const emptyObjects = (size) => {
    const list = new Array(Math.floor((size - 1) / 3));
    for (let i = 0; i < list.length; i++) list[i] = {};
    return list;
  };
  const whileRunning = (start) => globalThis.whileSmallCalls(send.small, start);
  const scenarios = {
    idle: () => whileRunning(() => new Promise((resolve) => setTimeout(() => resolve('idle'), 2000))),
    'raw-3x100': async () => {
      const ends = [];
      for (let i = 0; i < 3; i++) ends.push(await send.keyless(raw(100 * MiB)).then(String, String));
      return { ends, took: 0, small: [] };
    },
    'raw-300': () => {
      const body = raw(300 * MiB);
      return whileRunning(() => send.raw(body, body.length));
    },
    'raw-300-unsaid': () => {
      const body = raw(300 * MiB);
      return whileRunning(() => send.raw(body, null));
    },
    'raw-1-saying-256m': () => whileRunning(() => send.raw(raw(1), 256 * MiB)),
    'json-55m': () => {
      const data = numbers(55_000_000);
      return whileRunning(() => send.call('plugin:fs|write_file', { data }));
    },
    'json-objects-16m': () => {
      const list = emptyObjects(16 * MiB);
      return whileRunning(() => send.call('plugin:fs|write_file', list));
    },
    'json-objects-48m': () => {
      const list = emptyObjects(48 * MiB);
      return whileRunning(() => send.call('plugin:fs|write_file', list));
    },
  };
  return scenarios[name]();
};

const smallCallWorker = `
  let running = true;
  onmessage = async (event) => {
    if (event.data === 'stop') {
      running = false;
      return;
    }
    const times = [];
    while (running) {
      const sent = performance.now();
      await fetch(event.data.url, event.data.init).then((answer) => answer.arrayBuffer(), () => null);
      times.push(performance.now() - sent);
      if (times.length === 1) postMessage('going');
    }
    postMessage(times);
  };`;
// A worker sends `small` ({ url, init } for fetch) one after the other, each timed from sending to its
// answer, from before `start` makes and sends its large call (or calls) until they have ended. Answers
// { ends: how `start` ended (a list when it answers one), took: its time in ms, small: the small calls'
// times in ms }. The worker's
// calls go on while the page itself is busy, so they wait only for the program and the engine.
globalThis.whileSmallCalls = async function (small, start) {
  const worker = new Worker(URL.createObjectURL(new Blob([smallCallWorker], { type: 'text/javascript' })));
  const message = () => new Promise((resolve) => (worker.onmessage = (event) => resolve(event.data)));
  const going = message();
  worker.postMessage(small);
  await going;
  const begun = performance.now();
  const ends = await start().then(
    (ended) => (Array.isArray(ended) ? ended.map(String) : [String(ended)]),
    (error) => [String(error)],
  );
  const took = performance.now() - begun;
  const times = message();
  worker.postMessage('stop');
  const smallTimes = await times;
  worker.terminate();
  return { ends, took, small: smallTimes };
};
