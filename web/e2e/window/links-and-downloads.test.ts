import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { installStandInBrowser, launchTollen, makeDirs, type TollenApp, waitFor, waitForPage } from '../harness/tollen';

// What the shell does with a page's downloads and its requests for new windows. The user's default
// browser is a stand-in registered in the program's own XDG folders that writes down each address it gets.

describe('downloads and new windows in the real window', () => {
  let app: TollenApp;
  let openedAddresses: () => string[];

  beforeAll(async () => {
    const dirs = makeDirs();
    openedAddresses = installStandInBrowser(dirs);
    app = await launchTollen({ dirs });
    await waitForPage(app.driver);
  });

  afterAll(async () => {
    await app?.stop();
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

  const download = (name: string, text: string) =>
    clickToRun(
      `const link = document.createElement('a');
       link.href = URL.createObjectURL(new Blob([args[1]], { type: 'application/octet-stream' }));
       link.download = args[0];
       document.body.appendChild(link);
       link.click();
       link.remove();`,
      name,
      text,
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
      const received = openedAddresses();
      return received.length >= 2 ? received : undefined;
    }, 'the default browser to receive both web addresses');
    expect(lines.sort()).toEqual(['http://links.example.invalid/page', 'https://quotes.example.invalid/?s=1&q=%E4%BD%A0']);
    expect((await app.driver.getAllWindowHandles()).length).toBe(windowsBefore);
    expect(await app.driver.getCurrentUrl()).toMatch(/^tollen:\/\/localhost\//);
  });
});
