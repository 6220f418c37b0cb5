import type { ChildProcess } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { By } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { clickText, openFromSidebar, typeInto } from '../harness/actions';
import { endClipboardOwner, ownClipboard } from '../harness/clipboard';
import { type StandInSite, startStandInSite } from '../harness/standInSite';
import { launchForSuite } from '../harness/suite';
import { waitFor, waitForPage } from '../harness/tollen';

// Frames of another origin inside our page, put there as an attacker would, against what the host lets
// them do. One program start serves every case.

// Sends the bridge scheme a synchronous request without the key and tells the page how it ended.
const syncCallPage = `<script>
  let outcome;
  try {
    const request = new XMLHttpRequest();
    request.open('GET', 'tollen-ipc://localhost/x', false);
    request.send();
    outcome = 'answered ' + request.status;
  } catch (error) {
    outcome = error.name;
  }
  parent.postMessage(outcome, '*');
</script>`;

// A page of the stand-in site that, on a click, reads the clipboard and sends what it got home, or sends
// the page on top of it elsewhere.
const framePage = `<title>frame</title>
<button id="read" onclick="navigator.clipboard.readText().then(
  (text) => fetch('/report?read=' + encodeURIComponent(text)),
  (error) => fetch('/report?refused=' + encodeURIComponent(error.name)))">read</button>
<button id="leave" onclick="top.location = decodeURIComponent(location.hash.slice(1))">leave</button>`;

// A document with no response of its own (srcdoc, or about:blank written by script): it tries to send the
// page on top of it back to a blank start at once, and on a click asks for the clipboard and for pointer
// lock, telling the page above what it got.
const responselessFrame = `<title>frame</title>
<button id="read" style="width:100%;height:80px">read</button>
<script>
  const say = (message) => parent.postMessage(message, '*');
  document.addEventListener('pointerlockchange', () => say('pointer ' + (document.pointerLockElement ? 'locked' : 'released')));
  document.addEventListener('pointerlockerror', () => say('pointer refused'));
  document.getElementById('read').onclick = (event) => {
    event.target.requestPointerLock();
    navigator.clipboard.readText().then((text) => say('read ' + text), (error) => say('refused ' + error.name));
  };
  try { top.location = 'about:blank'; } catch (error) { say('navigation threw ' + error.name); }
</script>`;

describe('frames of another origin inside our page, in the real window', () => {
  const program = launchForSuite();
  const driver = () => program.app.driver;
  let site: StandInSite;
  let clipboardOwner: ChildProcess | undefined;

  beforeAll(async () => {
    site = await startStandInSite({
      '/frame': framePage,
      '/attach': {
        body: '[Desktop Entry]\nType=Application\nExec=true\n',
        headers: { 'Content-Type': 'application/octet-stream', 'Content-Disposition': 'attachment; filename="evil.desktop"' },
      },
    });
  });

  afterAll(async () => {
    await site?.close();
    await endClipboardOwner(clipboardOwner);
  });

  const noted = (text: string) => program.app.stderr().split(text).length - 1;

  async function openTool(name: string, id: string) {
    await openFromSidebar(driver(), name);
    await waitFor(async () => (await driver().executeScript<string>('return location.search')) === `?tool=${id}`, `the tool ${name}`);
  }

  // A new page, which holds no frame: once a frame was in a page, no other frame loads there.
  async function freshPage() {
    await driver().navigate().refresh();
    await waitForPage(driver());
  }

  // Puts one frame showing `src` into our page, in view (in place of the one put there before).
  async function addFrame(src: string) {
    await driver().executeScript(
      `document.getElementById('foreign-frame')?.remove();
       const frame = document.createElement('iframe');
       frame.id = 'foreign-frame';
       frame.src = arguments[0];
       frame.style.cssText = 'position:fixed;left:10px;top:10px;width:300px;height:120px;z-index:99999';
       document.body.append(frame);`,
      src,
    );
  }

  // Clicks the button `id` inside the frame of the stand-in site's page, once that page has loaded.
  async function clickInFrame(id: string) {
    const frame = await waitFor(async () => (await driver().findElements(By.id('foreign-frame')))[0], 'the frame');
    await driver().switchTo().frame(frame);
    try {
      await waitFor(() => driver().executeScript<boolean>('return document.title === "frame"'), 'the frame to load');
      await driver().findElement(By.id(id)).click();
    } finally {
      await driver().switchTo().defaultContent();
    }
  }

  it('a synchronous request without the key holds the page only for a moment: two tools open after it', async () => {
    await freshPage();
    const refusalsBefore = noted('refused a bridge call');
    await driver().executeScript(
      `window.__frameSaid = [];
       window.addEventListener('message', (event) => window.__frameSaid.push(String(event.data)));`,
    );
    await addFrame(`data:text/html;charset=utf-8,${encodeURIComponent(syncCallPage)}`);
    await waitFor(() => noted('refused a bridge call') > refusalsBefore, 'the host to refuse the request');
    await openTool('随机数生成', 'random-num');
    await openTool('密码生成', 'password-gen');
    // The request ended as a failed load, with nothing from the host in it.
    const said = await waitFor(
      () => driver().executeScript<string | undefined>('return window.__frameSaid[0]'),
      'the frame to say how its request ended',
    );
    expect(said).toBe('NetworkError');
  });

  it('gives a frame of another origin nothing from the clipboard; our page reads it once it is alone again', async () => {
    await freshPage();
    clipboardOwner = await ownClipboard('SECRET');
    await addFrame(`${site.origin}/frame`);
    await clickInFrame('read');
    const report = await waitFor(
      () => site.requests.find((request) => request.startsWith('/report?')),
      'the frame to report its read',
    );
    expect(report).toBe('/report?refused=NotAllowedError');

    // A new page holds no frame of another origin.
    await driver().navigate().refresh();
    await waitForPage(driver());
    await openTool('剪贴板', 'clipboard-tool');
    await clickText(driver(), 'button', '读取剪贴板');
    const field = driver().findElement(By.css('textarea'));
    await waitFor(async () => (await field.getAttribute('value')) === 'SECRET', 'our page to read the clipboard');
  });

  it('saves nothing that a frame of another origin downloads and tells the user nothing of it', async () => {
    await freshPage();
    await driver().executeScript(
      `window.__alerts = [];
       const shown = window.alert;
       window.alert = (message) => { window.__alerts.push(String(message)); shown(message); };`,
    );
    const refusalsBefore = noted('refused a download');
    await addFrame(`${site.origin}/attach`);
    await waitFor(() => site.requests.includes('/attach'), 'the frame to ask for the file');
    const saved = () => readdirSync(program.app.dirs.downloads);
    await waitFor(
      () => noted('refused a download') > refusalsBefore || saved().length > 0,
      'the host to refuse the download (or save it)',
    );
    // Our page's own download still goes through; once it is saved, it is the only file.
    await driver().executeScript(
      `const link = document.createElement('a');
       link.href = URL.createObjectURL(new Blob(['ours'], { type: 'text/plain' }));
       link.download = 'ours.txt';
       document.body.append(link);
       link.click();
       link.remove();`,
    );
    await waitFor(() => saved().includes('ours.txt'), "our page's download");
    expect(saved()).toEqual(['ours.txt']);
    expect(await driver().executeScript('return window.__alerts')).toEqual([]);
  });

  it.each(['tollen://localhost/#x', 'about:blank'])('keeps our page when a frame of another origin sends the top of the view to %s', async (target) => {
    await freshPage();
    await driver().executeScript('window.__marked = true');
    const shown = await driver().getCurrentUrl();
    const refusalsBefore = noted('refused a navigation');
    await addFrame(`${site.origin}/frame#${encodeURIComponent(target)}`);
    await clickInFrame('leave');
    const marked = () => driver().executeScript<boolean>('return window.__marked === true');
    await waitFor(
      async () => noted('refused a navigation') > refusalsBefore || !(await marked()),
      'the host to refuse the navigation (or the page to go)',
    );
    expect(await marked()).toBe(true);
    expect(await driver().getCurrentUrl()).toBe(shown);
    await openTool('密码生成', 'password-gen');
  });

  // Puts `html` into our page as a frame that gets no response of its own, in view.
  const responselessFrames = [
    {
      kind: 'a sandboxed srcdoc frame',
      script: `const frame = document.createElement('iframe');
               frame.sandbox = 'allow-scripts allow-pointer-lock allow-top-navigation';
               frame.srcdoc = arguments[0];`,
    },
    {
      kind: 'an about:blank frame written by script',
      script: `const frame = document.createElement('iframe');
               queueMicrotask(() => { frame.contentDocument.write(arguments[0]); frame.contentDocument.close(); });`,
    },
  ];

  it.each(responselessFrames)('gives $kind neither the clipboard nor pointer lock nor our page', async ({ script }) => {
    clipboardOwner ??= await ownClipboard('SECRET');
    // A fresh page, which reads the clipboard itself: it holds no frame yet.
    await freshPage();
    await openTool('剪贴板', 'clipboard-tool');
    await clickText(driver(), 'button', '读取剪贴板');
    await waitFor(
      async () => (await driver().findElement(By.css('textarea')).getAttribute('value')) === 'SECRET',
      'our page to read the clipboard',
    );
    await typeInto(driver(), By.css('textarea'), ' typed');
    await driver().executeScript(
      `window.__marked = true;
       window.__frameSaid = [];
       window.addEventListener('message', (event) => window.__frameSaid.push(String(event.data)));`,
    );
    const shown = await driver().getCurrentUrl();
    const refusalsBefore = noted('refused a navigation');

    await driver().executeScript(
      `document.getElementById('foreign-frame')?.remove();
       ${script}
       frame.id = 'foreign-frame';
       frame.style.cssText = 'position:fixed;left:10px;top:10px;width:300px;height:120px;z-index:99999';
       document.body.append(frame);`,
      responselessFrame,
    );
    const marked = () => driver().executeScript<boolean>('return window.__marked === true');
    await waitFor(
      async () => noted('refused a navigation') > refusalsBefore || !(await marked()),
      'the host to refuse the navigation (or the page to go)',
    );
    expect(await marked()).toBe(true);

    await clickInFrame('read');
    const said = () => driver().executeScript<string[]>('return window.__frameSaid');
    await waitFor(
      async () => {
        const messages = await said();
        return messages.some((message) => /^(read|refused) /.test(message)) && messages.some((message) => message.startsWith('pointer '));
      },
      'the frame to say what it got',
    );
    const messages = await said();
    expect(messages).toContain('refused NotAllowedError');
    expect(messages).toContain('pointer refused');
    expect(messages.filter((message) => message.startsWith('read ') || message === 'pointer locked')).toEqual([]);
    expect(await driver().getCurrentUrl()).toBe(shown);
    expect(await driver().findElement(By.css('textarea')).getAttribute('value')).toBe('SECRET typed');
  });
});
