// The utilities in the real window: the QR code fetched from a stand-in image service and saved through
// the GTK save dialog, its failure shown in the native message box, the random numbers' clear-all
// question answered in the native confirm box, with the stored history checked across restarts, their
// number fields typed into key by key, the password under a burst of clicks, and each tool's input and
// result on screen together at the window's start size and a larger one.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key, type WebDriver, type WebElement } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { clickText, clickWhenReady, openFromSidebar } from '../harness/actions';
import { recordPageErrors, takePageErrors, useStandInServices } from '../harness/pageSetup';
import { STAND_IN_JPEG, startQrStandIn, type QrStandIn } from '../harness/qrStandIn';
import { launchForSuite } from '../harness/suite';
import { answerDialog, findWindows, launchTollen, type TollenApp, waitFor, waitForPage } from '../harness/tollen';
import { expectShownTogether, outsideViewport, resizeWindow, type ToolLayout, WINDOW_SIZES } from '../harness/viewport';

const waitForHeading = (driver: WebDriver, heading: string) =>
  waitFor(async () => (await driver.findElements(By.xpath(`//h2[text()="${heading}"]`))).length > 0, heading);

async function showTool(driver: WebDriver, id: string, heading: string): Promise<void> {
  await driver.get(`tollen://localhost/index.html?tool=${id}`);
  await waitForHeading(driver, heading);
}

const click = (driver: WebDriver, caption: string) => clickText(driver, 'button', caption);

const previewLoaded = (driver: WebDriver) =>
  driver.executeScript<boolean>(
    'const image = document.querySelector("img[alt=\'QR Code\']"); return !!image && image.complete && image.naturalWidth > 0;',
  );

describe('the QR code in the real window', () => {
  let app: TollenApp;
  let service: QrStandIn;

  beforeAll(async () => {
    service = await startQrStandIn();
    app = await launchTollen();
    await waitForPage(app.driver);
    // The stand-in is a global of the loaded page: the tool is opened from inside it, without a new load.
    await useStandInServices(app.driver, { qrImage: service.origin });
    await openFromSidebar(app.driver, '二维码生成');
    await waitForHeading(app.driver, '二维码生成器');
  });

  afterAll(async () => {
    await app?.stop();
    await service?.close();
  });

  it('shows the preview from the service and saves the JPEG it served under the proposed name', async () => {
    await waitFor(() => previewLoaded(app.driver), 'the preview from the stand-in service');
    expect(service.requests[0]).toBe(
      '/v1/create-qr-code/?size=200x200&data=https%3A%2F%2Fwww.tollen.example&color=000000&bgcolor=ffffff&margin=10',
    );
    const before = new Set(readdirSync(app.dirs.home));
    await click(app.driver, '下载二维码');
    // The dialog opens in the home folder with the proposed name; Return saves under it.
    await answerDialog({ title: 'Save File', key: 'Return' });
    const saved = await waitFor(() => {
      const added = readdirSync(app.dirs.home).filter((name) => !before.has(name) && name.startsWith('Vexa'));
      return added.length === 1 && readFileSync(join(app.dirs.home, added[0])).length > 0 ? added[0] : undefined;
    }, 'the saved file');
    expect(saved).toMatch(/^Vexa二维码_\d{13}\.jpg$/);
    await waitFor(() => readFileSync(join(app.dirs.home, saved)).equals(STAND_IN_JPEG), 'the whole JPEG to be written');
  });

  it('shows the native message box and writes nothing when the service answers 500', async () => {
    await service.setMode('error');
    try {
      const main = await findWindows('Tollen');
      const saved = () => readdirSync(app.dirs.home).filter((name) => name.startsWith('Vexa')).length;
      const before = saved();
      await click(app.driver, '下载二维码');
      await answerDialog({ title: 'Tollen', key: 'Return', exclude: main });
      expect(await findWindows('Save File')).toEqual([]);
      expect(saved()).toBe(before);
    } finally {
      await service.setMode('ok');
    }
  });
});

describe('the random numbers in the real window', () => {
  let app: TollenApp;
  const KEY = 'vexa_random_num_history';

  beforeAll(async () => {
    app = await launchTollen();
    await waitForPage(app.driver);
  });

  afterAll(async () => {
    await app?.stop();
  });

  const recordCount = () => app.driver.findElements(By.css('li')).then((items) => items.length);
  const stored = () => app.driver.executeScript<string | null>(`return localStorage.getItem("${KEY}")`);

  async function answerClearAll(key: 'Return' | 'alt+c'): Promise<void> {
    const main = await findWindows('Tollen');
    await click(app.driver, '清空全部');
    await answerDialog({ title: 'Tollen', key, exclude: main });
  }

  it('keeps the history on Cancel and empties it on OK, across restarts', async () => {
    await showTool(app.driver, 'random-num', '随机数生成');
    await click(app.driver, '开始生成');
    await click(app.driver, '开始生成');
    await waitFor(async () => (await recordCount()) === 2, 'two records');
    // The page stores its list after drawing it: wait for the store as for the picture.
    await waitFor(async () => (JSON.parse((await stored()) ?? '[]') as unknown[]).length === 2, 'two records stored');
    const kept = await stored();

    await answerClearAll('alt+c');
    expect(await recordCount()).toBe(2);
    // A Cancel taken for OK would empty the stored list; the restart reads what was stored.
    await app.restart();
    await showTool(app.driver, 'random-num', '随机数生成');
    await waitFor(async () => (await recordCount()) === 2, 'both records after the restart');
    expect(await stored()).toBe(kept);

    await answerClearAll('Return');
    await waitFor(
      async () => (await app.driver.findElements(By.xpath('//p[text()="暂无记录"]'))).length === 1,
      'the empty history',
    );
    await waitFor(async () => (await stored()) === '[]', 'the empty list stored');

    await app.restart();
    await showTool(app.driver, 'random-num', '随机数生成');
    await waitFor(async () => (await stored()) === '[]', 'the stored empty list after the restart');
    expect(await recordCount()).toBe(0);
  });
});

/** Waits until a frame has been drawn after everything the page has done so far. */
const nextFrames = (driver: WebDriver) =>
  driver.executeAsyncScript(
    'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(done));',
  );

describe('the utilities under real input', () => {
  const suite = launchForSuite();

  it('keeps in the random-number fields what is typed key by key, and draws with it', async () => {
    const { driver } = suite.app;
    await showTool(driver, 'random-num', '随机数生成');
    const field = (label: string) => driver.findElement(By.xpath(`//label[span[text()="${label}"]]//input`));
    // Each key, then the value the number field reports for what it shows: "" while that is not yet a
    // number, such as a lone "-" or "1e". A view that wrote its reading back would make "-" into "0".
    const typeKeys = async (input: WebElement, steps: [string, string][]) => {
      for (const [key, reported] of steps) {
        await input.sendKeys(key);
        await waitFor(async () => (await input.getAttribute('value')) === reported, `the field to report ${reported}`);
        await nextFrames(driver);
        expect(await input.getAttribute('value')).toBe(reported);
      }
    };

    const typing: [string, [string, string][]][] = [
      ['最小值', [[Key.chord(Key.CONTROL, 'a'), '1'], ['-', ''], ['5', '-5']]],
      ['最大值', [[Key.chord(Key.CONTROL, 'a'), '100'], ['1', '1'], ['e', ''], ['1', '1e1']]],
      ['生成数量', [[Key.END, '1'], [Key.BACK_SPACE, ''], ['5', '5']]],
    ];
    for (const [label, steps] of typing) {
      const input = await field(label);
      await input.click();
      await typeKeys(input, steps);
    }

    await click(driver, '开始生成');
    const drawn = await waitFor(async () => {
      const chips = await driver.executeScript<string[]>(
        'return Array.from(document.querySelectorAll("li div.flex-wrap > span"), (chip) => chip.textContent)',
      );
      return chips.length > 0 ? chips.map(Number) : undefined;
    }, 'the drawn numbers');
    expect(drawn).toHaveLength(5);
    for (const value of drawn) {
      expect(Number.isInteger(value) && value >= -5 && value <= 10, `${value} from -5 to 10`).toBe(true);
    }
    // Leaving the fields keeps what reads as their values.
    for (const [label, steps] of typing) expect(await (await field(label)).getAttribute('value')).toBe(steps.at(-1)?.[1]);
  });

  it('makes a password for each of a burst of clicks on regenerate, without an error in the page', async () => {
    const { driver } = suite.app;
    await showTool(driver, 'password-gen', '随机密码生成器');
    await recordPageErrors(driver);
    // Clicks quicker than the page's next task: each handled in a microtask of its own.
    const shown = await driver.executeAsyncScript<number>(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const passwords = new Set();
        for (let click = 0; click < 80; click++) {
          document.querySelector('button[title="重新生成"]').click();
          await Promise.resolve();
          passwords.add(document.querySelector('[data-testid="password"]').textContent);
        }
        done(passwords.size);
      })().catch((error) => done(String(error)));`);
    await nextFrames(driver);
    expect(await takePageErrors(driver)).toEqual([]);
    expect(shown).toBe(80);
  });
});

describe('the utilities at the window\'s sizes', () => {
  const suite = launchForSuite();
  let service: QrStandIn;

  beforeAll(async () => {
    service = await startQrStandIn();
    // A preview of the size the page asks for, 200 × 200 pixels at the start.
    await service.setMode('sized');
  });

  afterAll(async () => {
    await service?.close();
  });

  /** Draws once, as a user does before there is a result to see. */
  const drawOnce = async (driver: WebDriver) => {
    await clickWhenReady(driver, By.css('button:has(> .lucide-refresh-cw)'), 'the draw button');
    await waitFor(async () => (await driver.findElements(By.css('li'))).length > 0, 'a record');
  };

  /** The ticket's seven balls, main and extra, stand on one line. */
  const ballsOnOneLine = async (driver: WebDriver) => {
    const ballTops = await driver.executeScript<number[]>(
      `return Array.from(document.querySelectorAll('li:first-child span'))
         .filter((ball) => /^\\d\\d$/.test(ball.textContent))
         .map((ball) => Math.round(ball.getBoundingClientRect().top));`,
    );
    expect.soft(ballTops).toHaveLength(7);
    expect.soft(new Set(ballTops).size, `ball tops ${ballTops.join(', ')}`).toBe(1);
  };

  const tools: ToolLayout[] = [
    {
      id: 'password-gen',
      heading: '随机密码生成器',
      shown: {
        password: 'div:has(> [data-testid="password"])',
        'length card': 'div:has(> div > label[for="password-length"])',
        'characters card': 'div:has(> div > label > input[type="checkbox"])',
      },
    },
    {
      id: 'random-num',
      heading: '随机数生成',
      use: drawOnce,
      shown: {
        fields: 'input[type="number"]',
        'generate button': 'button:has(> .lucide-refresh-cw)',
        'newest record': 'li:first-child',
      },
    },
    {
      id: 'lottery-tool',
      heading: '随机彩票',
      use: drawOnce,
      shown: { count: 'select', 'generate button': 'button:has(> .lucide-refresh-cw)', 'newest ticket': 'li:first-child' },
      check: ballsOnOneLine,
    },
  ];

  it.each(WINDOW_SIZES)('show each tool\'s input and result together at $width × $height', async ({ width, height }) => {
    const { driver } = suite.app;
    await resizeWindow(suite.app, width, height);

    await expectShownTogether(driver, tools);

    // The QR code's stand-in service is a global of the loaded page: the tool opens from its sidebar.
    await driver.get('tollen://localhost/index.html');
    await waitForPage(driver);
    await useStandInServices(driver, { qrImage: service.origin });
    await openFromSidebar(driver, '二维码生成');
    await waitFor(() => previewLoaded(driver), 'the preview');
    const qrCode = { content: '#qr-content', preview: 'img[alt="QR Code"]', 'download button': 'button:has(> .lucide-download)' };
    expect.soft(await outsideViewport(driver, qrCode), 'qrcode-gen').toEqual([]);
  });
});
