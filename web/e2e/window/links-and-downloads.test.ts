import { existsSync, lstatSync, readdirSync, readFileSync, renameSync, rmSync, symlinkSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { openFromSidebar } from '../harness/actions';
import { type StandInSite, startStandInSite } from '../harness/standInSite';
import {
  answerDialog,
  downloadsMatching,
  findWindows,
  installStandInBrowser,
  launchTollen,
  makeDirs,
  type TollenApp,
  waitFor,
  waitForPage,
} from '../harness/tollen';

// What the shell does with a page's downloads and its requests for new windows. The user's default
// browser is a stand-in registered in the program's own XDG folders that writes down each address it gets.

// A page of another origin that tells its site what it was given.
const servedPage = `<title>served</title><script>
  fetch('/report?' + new URLSearchParams({
    bridge: typeof window.HostBridge, shell: String(window.isTollenShell), os: typeof window.HostOsInfo,
  }));
</script>`;

describe('downloads, new windows and links out of the page in the real window', () => {
  let app: TollenApp;
  let browserReceived: () => string[];
  let site: StandInSite;

  beforeAll(async () => {
    const dirs = makeDirs();
    browserReceived = installStandInBrowser(dirs);
    site = await startStandInSite({ '/served': servedPage });
    app = await launchTollen({ dirs });
    await waitForPage(app.driver);
  });

  afterAll(async () => {
    await app?.stop();
    await site?.close();
  });

  // A button the test clicks, so that the page acts on a user's gesture as it does for real.
  async function clickToRun(body: string, ...args: unknown[]) {
    await app.driver.executeScript(
      `const args = Array.from(arguments);
       document.getElementById('tollen-test-button')?.remove();
       const button = document.createElement('button');
       button.id = 'tollen-test-button';
       button.textContent = 'run';
       button.style.cssText = 'position:fixed;left:10px;top:10px;z-index:99999;width:80px;height:40px';
       button.onclick = () => { ${body} };
       document.body.appendChild(button);`,
      ...args,
    );
    await app.driver.findElement(By.id('tollen-test-button')).click();
  }

  // A link put into the document for its click, or (`inDocument` false) clicked where it was made.
  const download = (name: string, text: string, inDocument = true) =>
    clickToRun(
      `const link = document.createElement('a');
       link.href = URL.createObjectURL(new Blob([args[1]], { type: 'application/octet-stream' }));
       link.download = args[0];
       if (args[2]) document.body.appendChild(link);
       link.click();
       link.remove();`,
      name,
      text,
      inDocument,
    );

  it('saves a download in the downloads folder under its name, never over an existing file', async () => {
    const name = 'Vexa二维码_1700000000000.jpg';
    await download(name, 'first');
    const first = join(app.dirs.downloads, name);
    await waitFor(() => existsSync(first) && readFileSync(first, 'utf8') === 'first', 'the first download');

    await download(name, 'second');
    const second = join(app.dirs.downloads, 'Vexa二维码_1700000000000 (1).jpg');
    await waitFor(() => existsSync(second) && readFileSync(second, 'utf8') === 'second', 'the second download');
    expect(readFileSync(first, 'utf8')).toBe('first');
  });

  it('fits a name the file system cannot hold: cut to its limit in whole characters, extension kept, no control characters', async () => {
    const cases = [
      { suggested: `${'长'.repeat(100)}.png`, text: 'cut in whole characters', start: '长', end: '.png' },
      { suggested: 'é'.repeat(130), text: 'over 255 bytes', start: 'é', end: 'é' },
      // The web view carries a link's name in a header line: the shell fits a line break or a NUL before
      // the web view sees it, whatever the page gave.
      { suggested: 'line\nfeed\ttab.txt', text: 'line feed', start: 'line_feed_tab', end: '.txt' },
      { suggested: 'carriage\rreturn.txt', text: 'carriage return', start: 'carriage_return', end: '.txt' },
      { suggested: 'nul\u0000cut.txt', text: 'nul', start: 'nul_cut', end: '.txt' },
      { suggested: 'apart\nfrom the page.txt', text: 'in no document', start: 'apart_from the page', end: '.txt', inDocument: false },
      { suggested: 'apart\u0000nul.txt', text: 'nul in no document', start: 'apart_nul', end: '.txt', inDocument: false },
    ];
    for (const { suggested, text, start, end, inDocument } of cases) {
      const before = new Set(downloadsMatching(app, /./));
      await download(suggested, text, inDocument);
      const name = await waitFor(() => {
        const added = downloadsMatching(app, /./).filter((found) => !before.has(found));
        return added.length === 1 && readFileSync(join(app.dirs.downloads, added[0]), 'utf8') === text ? added[0] : undefined;
      }, `the download of ${JSON.stringify(suggested.slice(0, 20))}`);
      expect(Buffer.byteLength(name)).toBeLessThanOrEqual(255);
      expect(name.startsWith(start) && name.endsWith(end)).toBe(true);
      // eslint-disable-next-line no-control-regex -- no control character may reach the file name
      expect(name).not.toMatch(/[\u0000-\u001f\u007f\ufffd]/);
    }
    // Taken: the fitted name gets " (1)" and still fits.
    const longName = `${'x'.repeat(300)}.png`;
    await download(longName, 'first');
    await download(longName, 'second');
    const contents = await waitFor(() => {
      const found = downloadsMatching(app, /^x+( \(1\))?\.png$/);
      const read = found.map((name) => [name.includes(' (1)') ? 'renamed' : 'fitted', readFileSync(join(app.dirs.downloads, name), 'utf8')]);
      return found.length === 2 && read.every(([, text]) => text !== '') ? Object.fromEntries(read) : undefined;
    }, 'both downloads of the long name');
    expect(contents).toEqual({ fitted: 'first', renamed: 'second' });
    for (const name of downloadsMatching(app, /^x+/)) expect(Buffer.byteLength(name)).toBeLessThanOrEqual(255);
    expect(app.stderr()).not.toContain('download failed');
  });

  it('saves into a downloads folder that is a link to another folder, each download under a name of its own, none hidden', async () => {
    // As where the downloads folder lives on another disk.
    const folder = app.dirs.downloads;
    const elsewhere = `${folder}.elsewhere`;
    renameSync(folder, elsewhere);
    symlinkSync(elsewhere, folder);
    try {
      // One after the other as fast as the page is clicked: the engine starts one download per click.
      await download('.twice.txt', 'one');
      await download('.twice.txt', 'two');
      const saved = await waitFor(() => {
        const names = readdirSync(elsewhere).filter((name) => name.includes('twice'));
        const read = names.map((name) => [name, readFileSync(join(elsewhere, name), 'utf8')]);
        return names.length === 2 && read.every(([, text]) => text !== '') ? Object.fromEntries(read) : undefined;
      }, 'both downloads in the folder the link names');
      expect(Object.keys(saved).sort()).toEqual(['twice (1).txt', 'twice.txt']);
      expect(Object.values(saved).sort()).toEqual(['one', 'two']);
      expect(lstatSync(folder).isSymbolicLink()).toBe(true);
      expect(app.stderr()).not.toContain('download failed');
    } finally {
      unlinkSync(folder);
      renameSync(elsewhere, folder);
    }
  });

  it('tells the user when a download fails instead of ending quietly', async () => {
    // The downloads folder is a file for a moment: nothing can be saved in it, even by root.
    const folder = app.dirs.downloads;
    renameSync(folder, `${folder}.away`);
    writeFileSync(folder, 'not a folder');
    const alerts = () => app.driver.executeScript<string[]>('return window.__alerts');
    try {
      await app.driver.executeScript(
        `window.__alerts = [];
         const shown = window.alert;
         window.alert = (message) => { window.__alerts.push(String(message)); shown(message); };`,
      );
      const main = await findWindows('Tollen');
      await download('Vexa二维码_1700000000009.jpg', 'lost');
      await answerDialog({ title: 'Tollen', key: 'Return', exclude: main });
      expect(await alerts()).toEqual(['下载失败，文件未能保存：Vexa二维码_1700000000009.jpg']);
    } finally {
      rmSync(folder);
      renameSync(`${folder}.away`, folder);
    }
  });

  it('hands web addresses of new windows to the default browser and opens nothing else', async () => {
    const windowsBefore = (await app.driver.getAllWindowHandles()).length;
    await clickToRun(`window.open('file:///etc/hostname', '_blank');`);
    await clickToRun(`window.open(args[0], '_blank');`, 'https://quotes.example.invalid/?s=1&q=%E4%BD%A0');
    await clickToRun(
      `const link = document.createElement('a');
       link.href = args[0];
       link.target = '_blank';
       document.body.appendChild(link);
       link.click();
       link.remove();`,
      'http://links.example.invalid/page',
    );
    const lines = await waitFor(() => {
      const received = browserReceived();
      return received.length >= 2 ? received : undefined;
    }, 'the default browser to receive both web addresses');
    expect(lines.sort()).toEqual(['http://links.example.invalid/page', 'https://quotes.example.invalid/?s=1&q=%E4%BD%A0']);
    expect((await app.driver.getAllWindowHandles()).length).toBe(windowsBefore);
    expect(await app.driver.getCurrentUrl()).toMatch(/^tollen:\/\/localhost\//);
  });
  // True while the view shows the same document of ours that the test marked.
  const stillTheMarkedPage = () =>
    app.driver.executeScript<boolean>('return location.protocol === "tollen:" && window.__marked === true');

  it('keeps the view on our page when the user follows a link out of it; a web address goes to the default browser', async () => {
    await app.driver.executeScript('window.__marked = true');
    const before = browserReceived().length;
    const served = `${site.origin}/served?clicked`;
    const follow = `const link = document.createElement('a');
       link.href = args[0];
       document.body.appendChild(link);
       link.click();
       link.remove();`;
    await clickToRun(follow, served);
    await waitFor(() => browserReceived().slice(before).includes(served), 'the default browser to get the address');
    await clickToRun(follow, 'file:///etc/hostname');
    await clickToRun(follow, 'https://links.example.invalid/after');
    await waitFor(
      () => browserReceived().slice(before).includes('https://links.example.invalid/after'),
      'the default browser to get the second web address',
    );

    expect(await stillTheMarkedPage()).toBe(true);
    expect(browserReceived().slice(before)).toEqual([served, 'https://links.example.invalid/after']);
    // The view never asked for the page, so it got no key.
    expect(site.requests).toEqual([]);
  });

  it('never shows a page of another origin, however the main frame is sent there, and its start scripts reach none', async () => {
    await waitForPage(app.driver);
    await app.driver.executeScript('window.__marked = true');
    const before = browserReceived().length;

    // A script, not the user: nothing goes to the browser, and the page's response is refused.
    await app.driver.executeScript('location.href = arguments[0]', `${site.origin}/served?by-script`);
    await waitFor(() => site.requests.includes('/served?by-script'), 'the site to be asked for the page');
    await waitFor(stillTheMarkedPage, 'our page, still in the view');

    // The driver itself, to a page of a data address that would report to the site.
    const reporting = `<title>elsewhere</title><script>fetch(${JSON.stringify(`${site.origin}/report?from=data`)}, { mode: 'no-cors' });</script>`;
    await app.driver.get(`data:text/html;charset=utf-8,${encodeURIComponent(reporting)}`).catch(() => undefined);
    await waitFor(stillTheMarkedPage, 'our page after the driver tried a data address');

    // A page without a response gets in but is replaced by our start page at once.
    await app.driver.executeScript('location.href = "about:blank"');
    await waitForPage(app.driver);
    expect(await app.driver.executeScript('return window.__marked ?? null')).toBeNull();

    expect(browserReceived().slice(before)).toEqual([]);
    expect(site.requests.filter((request) => request.startsWith('/report'))).toEqual([]);
  });

  it('refuses to send the main frame to the bridge scheme, and the view goes on switching tools', async () => {
    await waitForPage(app.driver);
    await app.driver.executeScript('window.__marked = true');
    const refusalsBefore = app.stderr().split('refused a bridge call').length - 1;

    // Without a key such a request would be held unanswered, and the navigation with it, for good.
    await app.driver.executeScript('location.href = arguments[0]', 'tollen-ipc://localhost/plugin%3Adialog%7Cmessage');
    await openFromSidebar(app.driver, '随机数生成');
    await waitFor(async () => (await app.driver.findElements(By.xpath('//h2[text()="随机数生成"]'))).length > 0, 'the random numbers tool');
    await openFromSidebar(app.driver, '密码生成');
    await waitFor(async () => (await app.driver.executeScript<string>('return location.search')) === '?tool=password-gen', 'the password tool');

    expect(await stillTheMarkedPage()).toBe(true);
    // The navigation never reached the bridge: nothing was refused there.
    expect(app.stderr().split('refused a bridge call').length - 1).toBe(refusalsBefore);
    await app.driver.navigate().refresh();
    await waitForPage(app.driver);
    expect(await app.driver.executeScript('return window.__marked ?? null')).toBeNull();
  });
});
