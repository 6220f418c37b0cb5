import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  findWindows,
  isNotBlank,
  launchTollen,
  type TollenApp,
  waitFor,
  waitForWindow,
  windowScreenshot,
} from '../harness/tollen';

const run = promisify(execFile);

const loadedTitle = 'Tollen - 您的全能工具箱';

describe('the real program at start-up', () => {
  let app: TollenApp;

  beforeAll(async () => {
    app = await launchTollen();
  });

  afterAll(async () => {
    await app?.stop();
  });

  it('serves the page from its own scheme, titled as built', async () => {
    await waitFor(async () => (await app.driver.getCurrentUrl()).startsWith('tollen://localhost/'), 'the page');
    const served = await app.driver.executeAsyncScript<string>(
      'const done = arguments[arguments.length - 1]; fetch(location.href).then((r) => r.text()).then(done);',
    );
    expect(served).toContain(`<title>${loadedTitle}</title>`);
    const title = await waitFor(async () => {
      const current = await app.driver.getTitle();
      return current.startsWith(loadedTitle) ? current : undefined;
    }, 'the page title');
    expect(title.startsWith(loadedTitle)).toBe(true);
  });

  it('answers a path that names no file with the page, even one with a stray "%"', async () => {
    const answeredWithPage = await app.driver.executeAsyncScript<boolean[]>(
      `const done = arguments[arguments.length - 1];
       const withPage = (path) =>
         fetch(path).then((r) => r.text()).then((text) => text.includes('<div id="root">'), () => false);
       Promise.all(['/no/such/file.js', '/100%', '/a%zz/b'].map(withPage)).then(done);`,
    );
    expect(answeredWithPage).toEqual([true, true, true]);
  });

  it('opens one window named "Tollen" of 800 x 600', async () => {
    const window = await waitForWindow('Tollen');
    expect(await findWindows('Tollen')).toEqual([window]);
    const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', window]);
    expect(stdout).toMatch(/^WIDTH=800$/m);
    expect(stdout).toMatch(/^HEIGHT=600$/m);
  });

  it('runs the page script and applies its stylesheet', async () => {
    const rendered = await waitFor(
      () => app.driver.executeScript<number>('return document.getElementById("root").childElementCount'),
      'the page script to render into #root',
    );
    expect(rendered).toBeGreaterThan(0);
    const background = await app.driver.executeScript<string>(
      'return getComputedStyle(document.body).backgroundColor',
    );
    expect(background).toBe('rgb(249, 250, 251)');
  });

  it('paints the page in the window', async () => {
    await waitFor(async () => isNotBlank(await windowScreenshot(app)), 'a screenshot that is not blank');
  });

  it('keeps local storage across restarts', async () => {
    const value = `kept-${Date.now()}`;
    await app.driver.executeScript('localStorage.setItem("tollen_window_test", arguments[0])', value);
    await app.restart();
    const read = await waitFor(
      () => app.driver.executeScript<string | null>('return localStorage.getItem("tollen_window_test")'),
      'the stored value after the restart',
    );
    expect(read).toBe(value);
  });
});
