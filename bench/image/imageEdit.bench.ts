// Benchmark: the watermark and the collage on 12-megapixel photos in the real window (WebKitGTK). Keys
// are real key presses through the driver: letters typed into the watermark's text, arrow keys on the
// collage's spacing slider (nine photos). For each key, the time from the key to the preview that
// shows it; the longest task on the page's thread meanwhile (a heartbeat of message tasks, as in the
// encoding benchmark), once with each key sent after the previous one's preview and once with the keys
// sent as fast as the driver types them; and from the press of the save button to the save dialog,
// which waits for the full-size drawing of the newest settings. Keys are sent once the tool has taken
// the photos in (the collage: every photo's thumbnail shown); the longest task from the pick until then
// is reported on its own.
//
//   bench/image/run.sh [rounds]
import { writeFileSync } from 'node:fs';
import { Key, type WebDriver, type WebElement } from 'selenium-webdriver';
import { afterAll, beforeAll, it } from 'vitest';
import { clickText } from '../../web/e2e/harness/actions';
import { showWindowAt } from '../../web/e2e/harness/layout';
import { answerDialog, findWindows, launchTollen, type TollenApp, waitFor, waitForPage } from '../../web/e2e/harness/tollen';
import { launchChromium } from '../../web/e2e/page/serve';
import { makePhoto } from './photo';
import { HEARTBEAT_OF_BENCH } from './windowPick';

const ROUNDS = Number(process.env.TOLLEN_BENCH_ROUNDS ?? 3);

let app: TollenApp;
let photo: Buffer;

beforeAll(async () => {
  const chromium = await launchChromium();
  photo = await makePhoto(chromium.context, 4000, 3000);
  await chromium.close();
  app = await launchTollen();
  await waitForPage(app.driver);
  await showWindowAt(app, 800, 600);
});

afterAll(async () => {
  await app?.stop();
});

/**
 * Starts the page's recorder: the gaps of a heartbeat of message tasks, each key pressed, and each time
 * the preview (`previewAlt`) shows a new picture, which counts for every key before it not yet shown.
 */
const RECORDER = `
  const alt = arguments[0];
  const bench = { longest: 0, keys: [], beating: true };
  window.__bench = bench;
  ${HEARTBEAT_OF_BENCH}
  document.addEventListener('keydown', () => bench.keys.push({ at: performance.now(), shown: null }), true);
  const preview = document.querySelector('img[alt="' + alt + '"]');
  preview.addEventListener('load', () => {
    const now = performance.now();
    for (const key of bench.keys) if (key.shown === null) key.shown = now;
  });`;

interface Recorded {
  longest: number;
  keys: { at: number; shown: number | null }[];
}

/** A heartbeat alone, read and stopped by `heartbeatLongest`. */
const PLAIN_RECORDER = `
  const bench = { longest: 0, beating: true };
  window.__plainBench = bench;
  ${HEARTBEAT_OF_BENCH}`;

/** Stops the plain recorder and gives its longest gap. */
const heartbeatLongest = (driver: WebDriver) =>
  driver.executeScript<number>('window.__plainBench.beating = false; return window.__plainBench.longest');

const recorded = (driver: WebDriver) => driver.executeScript<Recorded>('return window.__bench');

/** Presses `keys` on `element`, each once the previous one's preview shows, or all at once. */
async function press(driver: WebDriver, element: WebElement, keys: string[], oneByOne: boolean, alt: string): Promise<Recorded> {
  await driver.executeScript(RECORDER, alt);
  if (oneByOne) {
    for (let i = 0; i < keys.length; i++) {
      await element.sendKeys(keys[i]);
      await waitFor(async () => (await recorded(driver)).keys[i]?.shown, `the preview of key ${i + 1}`);
    }
  } else {
    await element.sendKeys(...keys);
    await waitFor(async () => {
      const { keys: pressed } = await recorded(driver);
      return pressed.length === keys.length && pressed.every((key) => key.shown !== null);
    }, 'the preview of the last key');
  }
  const result = await recorded(driver);
  await driver.executeScript('window.__bench.beating = false');
  return result;
}

/** From the press of the save button to the save dialog on screen; the dialog is then cancelled. */
async function timeToSaveDialog(driver: WebDriver, button: string): Promise<number> {
  const start = Date.now();
  await clickText(driver, 'button', button);
  await waitFor(async () => (await findWindows('Save File')).length > 0, 'the save dialog', 120_000);
  const ms = Date.now() - start;
  await answerDialog({ title: 'Save File', key: 'Escape' });
  return ms;
}

async function openTool(driver: WebDriver, tool: string): Promise<void> {
  await driver.get(`tollen://localhost/index.html?tool=${tool}`);
  await waitFor(async () => driver.executeScript('return !!document.querySelector(\'[data-testid="image-picker-input"]\')'), 'the tool');
}

interface Round {
  longestIdle: number;
  longestPick: number;
  perKey: number[];
  longestOneByOne: number;
  burstSettled: number;
  longestBurst: number;
  saveDialog: number;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measure(
  tool: string,
  alt: string,
  pictures: number,
  takenIn: string,
  field: () => Promise<WebElement>,
  keys: { oneByOne: string[]; burst: string[] },
  save: string,
): Promise<Round> {
  const { driver } = app;
  await openTool(driver, tool);
  // The floor: the same heartbeat on the tool's page for three seconds with nothing to do. On a busy
  // machine the web process waits for a processor, and every longest task below includes that wait.
  await driver.executeScript(PLAIN_RECORDER);
  await driver.sleep(3000);
  const longestIdle = await heartbeatLongest(driver);
  // The files are made in the page first, so that the heartbeat counts the tool's work, not theirs.
  await driver.executeScript(
    `window.__benchFiles = arguments[0].map((name) => new File([Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0))], name, { type: 'image/jpeg' }));`,
    Array.from({ length: pictures }, (_, i) => `photo${i}.jpg`),
    photo.toString('base64'),
  );
  await driver.executeScript(PLAIN_RECORDER);
  await driver.executeScript(
    `const input = document.querySelector('[data-testid="image-picker-input"]');
     const transfer = new DataTransfer();
     for (const file of window.__benchFiles) transfer.items.add(file);
     delete window.__benchFiles;
     input.files = transfer.files;
     input.dispatchEvent(new Event('change', { bubbles: true }));`,
  );
  await waitFor(async () => driver.executeScript(`return !!document.querySelector('img[alt="${alt}"]')?.complete`), 'the first preview', 300_000);
  await waitFor(async () => driver.executeScript(takenIn), 'the photos taken in', 300_000);
  const longestPick = await heartbeatLongest(driver);
  const element = await field();
  const oneByOne = await press(driver, element, keys.oneByOne, true, alt);
  const burst = await press(driver, element, keys.burst, false, alt);
  return {
    longestIdle,
    longestPick,
    perKey: oneByOne.keys.map((key) => (key.shown ?? NaN) - key.at),
    longestOneByOne: oneByOne.longest,
    burstSettled: (burst.keys.at(-1)?.shown ?? NaN) - (burst.keys.at(-1)?.at ?? NaN),
    longestBurst: burst.longest,
    saveDialog: await timeToSaveDialog(driver, save),
  };
}

it('types into the watermark and steps the collage on 12-megapixel photos', { timeout: 3_600_000 }, async () => {
  const { driver } = app;
  const rounds: Record<string, Round[]> = { watermark: [], collage: [] };
  for (let round = 0; round < ROUNDS; round++) {
    rounds.watermark.push(
      await measure(
        'img-watermark',
        'Preview',
        1,
        'return true',
        async () => {
          const field = await driver.findElement({ css: 'input[type="text"]' });
          await field.sendKeys(Key.END);
          return field;
        },
        { oneByOne: [...' photo'], burst: [...' 2025 watermark'] },
        '下载处理后的图片',
      ),
    );
    rounds.collage.push(
      await measure(
        'img-collage',
        'Collage Preview',
        9,
        // Thumbnails are the worker's small copies, shown once made (a grey box until then).
        `const thumbs = [...document.querySelectorAll('img[alt="thumb"]')];
         return thumbs.length === 9 && thumbs.every((thumb) => thumb.complete && thumb.naturalWidth > 0 && thumb.naturalWidth < 1000);`,
        async () => {
          const slider = await driver.findElement({ css: 'input[type="range"]' });
          await driver.executeScript('arguments[0].focus()', slider);
          return slider;
        },
        { oneByOne: Array(5).fill(Key.ARROW_RIGHT), burst: Array(10).fill(Key.ARROW_RIGHT) },
        '下载拼图',
      ),
    );
  }
  const lines = [
    `photo: 4000 × 3000 JPEG, ${(photo.length / 1024 / 1024).toFixed(1)} MiB; the window at 800 × 600; ${ROUNDS} rounds; medians (worst in brackets)`,
    '| tool | longest gap with nothing to do, 3 s, ms | longest task from the pick until the photos are taken in, ms | key to its preview, one key at a time, ms | longest task, one at a time, ms | last key to its preview, keys at once, ms | longest task, keys at once, ms | save press to save dialog, ms |',
    '|---|---|---|---|---|---|---|---|',
  ];
  for (const [tool, samples] of Object.entries(rounds)) {
    const all = (pick: (r: Round) => number[]) => samples.flatMap(pick);
    const cell = (values: number[]) => `${median(values).toFixed(0)} (${Math.max(...values).toFixed(0)})`;
    lines.push(
      `| ${tool} | ${cell(all((r) => [r.longestIdle]))} | ${cell(all((r) => [r.longestPick]))} | ${cell(all((r) => r.perKey))} | ${cell(all((r) => [r.longestOneByOne]))} | ${cell(all((r) => [r.burstSettled]))} | ` +
        `${cell(all((r) => [r.longestBurst]))} | ${cell(all((r) => [r.saveDialog]))} |`,
    );
  }
  const report = lines.join('\n');
  console.log(report);
  if (process.env.TOLLEN_BENCH_REPORT_EDIT) writeFileSync(process.env.TOLLEN_BENCH_REPORT_EDIT, `${report}\n`);
});
