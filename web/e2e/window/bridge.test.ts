import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { type StandInSite, startStandInSite } from '../harness/standInSite';
import { answerDialog, findWindows, launchTollen, type TollenApp, waitFor, waitForPage } from '../harness/tollen';

// The page-to-host contract in the real window: scripts run in the page call HostBridge, alert and confirm
// exactly as the front end does; the GTK dialogs are answered with xdotool.

const imageFilter = [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp'] }];

// In-page helpers, installed once per page: calls are started, then polled, so that the test can
// answer dialogs while a call is pending.
const pageHelpers = `
  if (!window.__calls) {
    window.__calls = {};
    window.__next = 0;
    window.__bytes = (count, seed) => {
      const bytes = new Uint8Array(count);
      let state = seed >>> 0;
      for (let i = 0; i < count; i++) {
        state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
        bytes[i] = state >>> 24;
      }
      return bytes;
    };
    // A message over the web view's message channel, handed to the channel's relay as the bridge does.
    window.__channel = (message) => new Promise((resolve, reject) => {
      const id = 'test-' + window.__next++;
      const onReply = (event) => {
        const answer = JSON.parse(event.detail);
        if (answer.id !== id) return;
        document.removeEventListener('tollen-channel-reply', onReply);
        if (answer.delivered) resolve(answer.reply); else reject(answer.reason);
      };
      document.addEventListener('tollen-channel-reply', onReply);
      const call = new CustomEvent('tollen-channel-call',
                                   { detail: JSON.stringify({ id, message: JSON.stringify(message) }), cancelable: true });
      if (document.dispatchEvent(call)) reject('the relay did not take the message');
    });
    window.__start = (make) => {
      const id = window.__next++;
      window.__calls[id] = { state: 'pending' };
      Promise.resolve().then(make).then(
        (value) => { window.__calls[id] = { state: 'fulfilled', value: value === undefined ? null : value }; },
        (reason) => { window.__calls[id] = { state: 'rejected', reason: String(reason) }; },
      );
      return id;
    };
  }`;

function expectedBytes(count: number, seed: number): Buffer {
  const bytes = Buffer.alloc(count);
  let state = seed >>> 0;
  for (let i = 0; i < count; i++) {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    bytes[i] = state >>> 24;
  }
  return bytes;
}

interface Settled {
  state: 'fulfilled' | 'rejected' | 'pending';
  value?: unknown;
  reason?: string;
}

// A page of another origin for the frames.
const framePage = '<title>frame</title><p>frame</p>';

describe('the page-to-host contract in the real window', () => {
  let app: TollenApp;
  let picked: string;
  let site: StandInSite;

  async function start(expression: string, ...args: unknown[]): Promise<number> {
    await app.driver.executeScript(pageHelpers);
    return app.driver.executeScript<number>(
      `const args = Array.from(arguments); return window.__start(() => (${expression}));`,
      ...args,
    );
  }

  async function peek(id: number): Promise<Settled> {
    return app.driver.executeScript<Settled>('return window.__calls[arguments[0]]', id);
  }

  async function settled(id: number): Promise<Settled> {
    return waitFor(async () => {
      const call = await peek(id);
      return call.state === 'pending' ? undefined : call;
    }, `call ${id} to settle`);
  }

  const save = (defaultPath: string, filters: unknown = imageFilter) =>
    start(`HostBridge('plugin:dialog|save', { options: { defaultPath: args[0], filters: args[1] } })`, defaultPath, filters);

  const write = (path: string, count: number, seed: number) =>
    start(
      `HostBridge('plugin:fs|write_file', window.__bytes(args[1], args[2]),
                  { headers: { path: encodeURIComponent(args[0]), options: 'undefined' } })`,
      path,
      count,
      seed,
    );

  async function saveThroughDialog(defaultPath: string, answer: { text?: string; key: 'Return' | 'Escape' }) {
    const id = await save(defaultPath);
    await answerDialog({ title: 'Save File', ...answer });
    return settled(id);
  }

  beforeAll(async () => {
    site = await startStandInSite({ '/frame': framePage });
    app = await launchTollen();
    picked = join(app.dirs.root, 'picked');
    mkdirSync(picked);
    await waitForPage(app.driver);
  });

  afterAll(async () => {
    await app?.stop();
    await site?.close();
  });

  it('writes to a path the user confirmed byte for byte, replacing a longer old file completely', async () => {
    const target = join(picked, 'image.png');
    const chosen = await saveThroughDialog(target, { key: 'Return' });
    expect(chosen).toEqual({ state: 'fulfilled', value: target });

    expect(await settled(await write(target, 300_000, 7))).toEqual({ state: 'fulfilled', value: null });
    expect(readFileSync(target).equals(expectedBytes(300_000, 7))).toBe(true);

    expect(await settled(await write(target, 1_000, 8))).toEqual({ state: 'fulfilled', value: null });
    expect(readFileSync(target).equals(expectedBytes(1_000, 8))).toBe(true);

    expect(await settled(await write(target, 0, 9))).toEqual({ state: 'fulfilled', value: null });
    expect(statSync(target).size).toBe(0);
  });

  // The page sends a large file in pieces: the host writes it whole once the last has come, never before.
  it('writes a file sent in pieces whole once its last piece is in, and the old file stays until then', async () => {
    const target = join(picked, 'pieces.png');
    expect(await saveThroughDialog(target, { key: 'Return' })).toEqual({ state: 'fulfilled', value: target });
    writeFileSync(target, 'old content');
    const total = 3_000_000;
    const piece = async (offset: number, length: number) =>
      settled(
        await start(
          `HostBridge('plugin:fs|write_file', window.__bytes(args[1], 11).subarray(args[2], args[2] + args[3]),
                      { headers: { path: encodeURIComponent(args[0]), options: 'undefined', 'write-id': 'p1',
                                   'write-offset': String(args[2]), 'write-total': String(args[1]) } })`,
          target,
          total,
          offset,
          length,
        ),
      );
    const done = { state: 'fulfilled', value: null };
    expect(await piece(0, 1_000_000)).toEqual(done);
    expect(await piece(1_000_000, 1_000_000)).toEqual(done);
    expect(readFileSync(target, 'utf8')).toBe('old content');
    // A piece out of order is refused and ends the write: its right last piece finds none under way.
    expect((await piece(2_500_000, 500_000)).state).toBe('rejected');
    expect((await piece(2_000_000, 1_000_000)).state).toBe('rejected');
    expect(readFileSync(target, 'utf8')).toBe('old content');

    for (const offset of [0, 1_000_000, 2_000_000]) expect(await piece(offset, 1_000_000)).toEqual(done);
    expect(readFileSync(target).equals(expectedBytes(total, 11))).toBe(true);
  });

  it('answers null for a cancelled save and allows nothing new', async () => {
    const target = join(picked, 'cancelled.bin');
    expect(await saveThroughDialog(target, { key: 'Escape' })).toEqual({ state: 'fulfilled', value: null });

    const refused = await settled(await write(target, 10, 1));
    expect(refused.state).toBe('rejected');
    expect(existsSync(target)).toBe(false);
  });

  it('refuses writes outside the file scope and creates nothing', async () => {
    const outside = [
      join(app.dirs.root, 'elsewhere.bin'),
      join(`${app.dirs.downloads}-sibling`, 'x.bin'),
      join(app.dirs.downloads, '..', 'escaped.bin'),
      `${app.dirs.downloads}/%2e%2e/encoded.bin`,
      join(picked, 'never-chosen.bin'),
    ];
    for (const path of outside) {
      const result = await settled(await write(path, 16, 3));
      expect(result.state, path).toBe('rejected');
      expect(existsSync(path), path).toBe(false);
    }
    expect(existsSync(join(app.dirs.home, 'escaped.bin'))).toBe(false);
  });

  it('appends the first filter extension when the user types a name without one', async () => {
    const typed = join(picked, 'typed-name');
    const chosen = await saveThroughDialog('Vexa裁剪_1.png', { text: typed, key: 'Return' });
    expect(chosen).toEqual({ state: 'fulfilled', value: `${typed}.png` });

    expect(await settled(await write(`${typed}.png`, 64, 5))).toEqual({ state: 'fulfilled', value: null });
    expect(readFileSync(`${typed}.png`).equals(expectedBytes(64, 5))).toBe(true);
    expect(existsSync(typed)).toBe(false);
  });

  it('asks before the added extension makes a typed name replace an existing file', async () => {
    const existing = join(picked, 'existing.png');
    writeFileSync(existing, 'old content');

    // Cancel at the question goes back to the save dialog, which is then cancelled too.
    const cancelled = await save('Vexa裁剪_2.png');
    await answerDialog({ title: 'Save File', text: join(picked, 'existing'), key: 'Return' });
    await answerDialog({ title: 'Save File', key: 'Escape' });
    await answerDialog({ title: 'Save File', key: 'Escape' });
    expect(await settled(cancelled)).toEqual({ state: 'fulfilled', value: null });
    expect(readFileSync(existing, 'utf8')).toBe('old content');

    const replaced = await save('Vexa裁剪_3.png');
    await answerDialog({ title: 'Save File', text: join(picked, 'existing'), key: 'Return' });
    await answerDialog({ title: 'Save File', key: 'Return' });
    expect(await settled(replaced)).toEqual({ state: 'fulfilled', value: existing });
  });

  it('never answers calls with a missing or wrong key, however many, and stays responsive', async () => {
    const refusalsBefore = app.stderr().split('refused a bridge call').length - 1;
    const downloads = app.dirs.downloads;
    // Paths in the downloads folder pass the file scope: only the key stands between these calls and a write.
    const ids = await app.driver.executeScript<number[]>(
      `${pageHelpers}
       const [folder] = arguments;
       const ids = [];
       for (let i = 0; i < 1000; i++) {
         const headers = { 'Content-Type': 'application/octet-stream', 'Tollen-Callback': '1', 'Tollen-Error': '2',
                           path: encodeURIComponent(folder + '/keyless-' + i + '.bin'), options: 'undefined' };
         if (i % 2 === 1) headers['Tollen-Invoke-Key'] = 'AAAAAAAAAAAAAAAAAAAA';
         ids.push(window.__start(() => fetch('tollen-ipc://localhost/' + encodeURIComponent('plugin:fs|write_file'),
                                             { method: 'POST', body: new Uint8Array([1, 2, 3]), headers })));
       }
       for (let i = 0; i < 10; i++) {
         const message = { cmd: 'plugin:fs|write_file', callback: 1, error: 2, payloadKind: 'bytes', payload: [1],
                           headers: { path: encodeURIComponent(folder + '/channel-' + i + '.bin') },
                           key: i % 2 ? 'wrong' : undefined };
         ids.push(window.__start(() => window.__channel(message)));
       }
       return ids;`,
      downloads,
    );

    const valid = await start(`HostBridge('scan_media_file', { path: 'x' })`);
    expect(await settled(valid)).toEqual({ state: 'fulfilled', value: null });
    await waitFor(
      () => app.stderr().split('refused a bridge call').length - 1 - refusalsBefore >= 1010,
      'the host to note every refused call',
    );
    // No answer reaches the caller: a refused call stays pending, or, when it came with a body (which the
    // host does not keep), fails as a load that failed, with nothing from the host in it.
    const states = await app.driver.executeScript<Settled[]>(
      'return arguments[0].map((id) => window.__calls[id])',
      ids,
    );
    const answered = states.filter(
      (call) => call.state === 'fulfilled' || (call.state === 'rejected' && !String(call.reason).startsWith('TypeError')),
    );
    expect(answered).toEqual([]);
    expect(readdirNames(downloads)).toEqual([]);

    const after = await start(`HostBridge('scan_media_file', { path: 'y' })`);
    expect(await settled(after)).toEqual({ state: 'fulfilled', value: null });
  });

  it('stays up when a refused call carries a Blob or a form with a file', async () => {
    const refusalsBefore = app.stderr().split('refused a bridge call').length - 1;
    // Any frame can send these; the engine hands such a body to the host as references to its blobs.
    const ids = await app.driver.executeScript<number[]>(
      `${pageHelpers}
       const form = new FormData();
       form.append('photo', new File([new Uint8Array(4096)], 'photo.png', { type: 'image/png' }));
       return [new Blob([new Uint8Array(4096)]), form].map((body) =>
         window.__start(() => fetch('tollen-ipc://localhost/' + encodeURIComponent('plugin:fs|write_file'),
                                    { method: 'POST', body })));`,
    );
    await waitFor(
      () => app.stderr().split('refused a bridge call').length - 1 - refusalsBefore >= 2,
      'the host to note the refused calls',
    );
    const states = await waitFor(async () => {
      const calls = await app.driver.executeScript<Settled[]>('return arguments[0].map((id) => window.__calls[id])', ids);
      return calls.every((call) => call.state !== 'pending') ? calls : undefined;
    }, 'the refused calls to be let go');
    expect(states.every((call) => call.state === 'rejected' && String(call.reason).startsWith('TypeError'))).toBe(true);
    const after = await start(`HostBridge('scan_media_file', { path: 'z' })`);
    expect(await settled(after)).toEqual({ state: 'fulfilled', value: null });
  });

  it('lets go of large refused calls, so their bodies do not stay in the host', async () => {
    const residentBytes = () =>
      Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${app.pid}/status`, 'utf8'))?.[1]) * 1024;
    const refusalsBefore = app.stderr().split('refused a bridge call').length - 1;
    const before = residentBytes();
    const ids = await app.driver.executeScript<number[]>(
      `${pageHelpers}
       const ids = [];
       for (let i = 0; i < 3; i++) {
         const body = new Uint8Array(64 * 1024 * 1024).fill(i + 1);
         const headers = { 'Content-Type': 'application/octet-stream', 'Tollen-Callback': '1', 'Tollen-Error': '2' };
         ids.push(window.__start(() => fetch('tollen-ipc://localhost/' + encodeURIComponent('plugin:fs|write_file'),
                                             { method: 'POST', body, headers })));
       }
       return ids;`,
    );
    await waitFor(
      () => app.stderr().split('refused a bridge call').length - 1 - refusalsBefore >= 3,
      'the host to note the refused calls',
    );
    const states = await waitFor(async () => {
      const calls = await app.driver.executeScript<Settled[]>(
        'return arguments[0].map((id) => window.__calls[id])',
        ids,
      );
      return calls.every((call) => call.state !== 'pending') ? calls : undefined;
    }, 'the refused calls to be let go');
    expect(states.every((call) => call.state === 'rejected' && String(call.reason).startsWith('TypeError'))).toBe(
      true,
    );
    // Three bodies of 64 MiB were sent; the host keeps none of them (its allocator may take a moment to
    // give the pages back).
    await waitFor(() => residentBytes() - before < 64 * 1024 * 1024, 'the host to hold no refused body', 30_000);
  });

  it('carries calls over the message channel once the bridge scheme fails', async () => {
    const target = join(picked, 'channel.png');
    expect(await saveThroughDialog(target, { key: 'Return' })).toEqual({ state: 'fulfilled', value: target });
    // Every later fetch fails, so the bridge moves to the web view's message channel for good.
    await app.driver.executeScript('window.fetch = () => Promise.reject(new TypeError("no transport"));');

    expect(await settled(await start(`HostBridge('scan_media_file', { path: 'x' })`))).toEqual({
      state: 'fulfilled',
      value: null,
    });
    const refused = await settled(await start(`HostBridge('scan_media_file', { path: 5 })`));
    expect(refused.state).toBe('rejected');
    expect(refused.reason).toContain('path');
    expect(await settled(await write(target, 4_096, 11))).toEqual({ state: 'fulfilled', value: null });
    expect(readFileSync(target).equals(expectedBytes(4_096, 11))).toBe(true);

    await app.driver.navigate().refresh();
    await waitForPage(app.driver);
  });

  it('alert returns at once while its box is open', async () => {
    const main = await findWindows('Tollen');
    const next = await app.driver.executeScript<string>('alert("保存失败"); return "the next line ran";');
    expect(next).toBe('the next line ran');
    await answerDialog({ title: 'Tollen', key: 'Return', exclude: main });
  });

  it.each([
    { key: 'Return' as const, answer: true },
    { key: 'alt+c' as const, answer: false }, // the Cancel button
    { key: 'Escape' as const, answer: false },
  ])('confirm answered with $key resolves to $answer', async ({ key, answer }) => {
    const main = await findWindows('Tollen');
    const id = await start(`confirm('确定要清空所有记录吗？')`);
    await answerDialog({ title: 'Tollen', key, exclude: main });
    expect(await settled(id)).toEqual({ state: 'fulfilled', value: answer });
  });

  it('defines HostOsInfo in our page, and the page cannot replace it', async () => {
    const platform = await app.driver.executeScript(
      `try { HostOsInfo = { platform: 'windows' }; } catch (e) {}
       try { Object.defineProperty(window, 'HostOsInfo', { value: { platform: 'windows' } }); } catch (e) {}
       try { HostOsInfo.platform = 'windows'; } catch (e) {}
       return HostOsInfo.platform;`,
    );
    expect(platform).toBe('linux');
  });

  it.each(['data', 'web'])(
    'gives a %s frame of another origin neither the bridge nor the key, and answers its calls made with the key over neither transport',
    async (kind) => {
      // The key as the page's own calls carry it, taken from a fetch of the page's bridge.
      const headers = await app.driver.executeAsyncScript<Record<string, string>>(
        `const done = arguments[arguments.length - 1];
         const original = window.fetch;
         window.fetch = (url, init) => {
           window.fetch = original;
           done(Object.fromEntries(new Headers(init.headers)));
           return original(url, init);
         };
         HostBridge('plugin:os|platform');`,
      );
      const key = headers['tollen-invoke-key'];
      expect(key).toHaveLength(20);
      const main = await findWindows('Tollen');
      const target = join(app.dirs.downloads, `from-a-${kind}-frame.bin`);
      const source =
        kind === 'data' ? `data:text/html;charset=utf-8,${encodeURIComponent(framePage)}` : `${site.origin}/frame`;
      await app.driver.executeScript(
        `const frame = document.createElement('iframe');
         frame.id = 'foreign-frame';
         frame.src = arguments[0];
         document.body.append(frame);`,
        source,
      );
      const element = await waitFor(async () => {
        const found = await app.driver.findElements(By.id('foreign-frame'));
        return found[0];
      }, 'the frame');
      await app.driver.switchTo().frame(element);
      try {
        await waitFor(
          () => app.driver.executeScript<boolean>('return document.title === "frame"'),
          'the frame to load',
        );
        expect(await app.driver.executeScript('return typeof HostBridge')).toBe('undefined');

        // The bridge scheme judges the call by the frame's Origin.
        const answer = await app.driver.executeAsyncScript<{ ok: boolean; text: string }>(
          `const done = arguments[arguments.length - 1];
           fetch('tollen-ipc://localhost/' + encodeURIComponent('plugin:os|platform'), {
             method: 'POST', body: '{}', headers: arguments[0],
           }).then(async (reply) => done({ ok: reply.ok && reply.headers.get('Tollen-Outcome') !== 'error', text: await reply.text() }),
                   (error) => done({ ok: false, text: String(error) }));`,
          headers,
        );
        expect(answer.ok).toBe(false);
        expect(answer.text).toContain('not allowed');

        // The message channel: a write into the downloads folder and a box, each with the key, by every
        // way a frame could try: the channel itself, the relay's event on its own document, and on ours.
        const outcome = await app.driver.executeAsyncScript<Record<string, unknown>>(
          `const done = arguments[arguments.length - 1];
           const [key, path] = arguments;
           const message = (cmd, payloadKind, payload, headers) =>
             JSON.stringify({ cmd, callback: 1, error: 2, payloadKind, payload, headers, key });
           const write = message('plugin:fs|write_file', 'bytes', [1, 2, 3], { path: encodeURIComponent(path), options: 'undefined' });
           const box = message('plugin:dialog|message', 'json', { message: 'from a frame' }, {});
           const relayCall = () => new CustomEvent('tollen-channel-call',
                                                   { detail: JSON.stringify({ id: 1, message: write }), cancelable: true });
           const within = (promise) => Promise.race([
             promise.then((reply) => 'answered ' + reply, (reason) => 'failed ' + reason),
             new Promise((resolve) => setTimeout(() => resolve('no answer'), 2000)),
           ]);
           (async () => {
             const handlers = window.webkit && window.webkit.messageHandlers;
             const channel = handlers && handlers.tollenIpc;
             const outcome = {};
             outcome.channel = channel ? [await within(channel.postMessage(write)), await within(channel.postMessage(box))]
                                       : 'no channel';
             outcome.ownDocument = document.dispatchEvent(relayCall()) ? 'not taken' : 'taken';
             try {
               parent.document.dispatchEvent(relayCall());
               outcome.pageDocument = 'reached';
             } catch (error) {
               outcome.pageDocument = 'blocked';
             }
             done(outcome);
           })();`,
          key,
          target,
        );
        expect(outcome).toEqual({ channel: 'no channel', ownDocument: 'not taken', pageDocument: 'blocked' });
      } finally {
        await app.driver.switchTo().defaultContent();
        await app.driver.executeScript('document.getElementById("foreign-frame")?.remove()');
      }
      // Our page's own call over the channel goes through after the frame's attempts: had one of them been
      // carried out, its file and its box would be there by now.
      const own = join(app.dirs.downloads, `after-the-${kind}-frame.bin`);
      await app.driver.executeScript(`${pageHelpers} window.fetch = () => Promise.reject(new TypeError('no transport'));`);
      expect(await settled(await write(own, 8, 2))).toEqual({ state: 'fulfilled', value: null });
      await app.driver.navigate().refresh();
      await waitForPage(app.driver);
      expect(existsSync(target)).toBe(false);
      expect(await findWindows('Tollen')).toEqual(main);
    },
  );
});

function readdirNames(folder: string): string[] {
  return existsSync(folder) ? readdirSync(folder) : [];
}
