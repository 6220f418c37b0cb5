// What the image benchmarks in the real window share: files made in the page and picked in a tool's file
// input, a wait for the page's thread to go quiet first, and a heartbeat that keeps the longest task.
import type { WebDriver } from 'selenium-webdriver';
import { showWindowAt } from '../../web/e2e/harness/layout';
import { launchTollen, type TollenApp, waitFor, waitForPage } from '../../web/e2e/harness/tollen';

/** A heartbeat of message tasks keeping in `bench.longest` its longest gap while `bench.beating`. */
export const HEARTBEAT_OF_BENCH = `
  let last = performance.now();
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const now = performance.now();
    bench.longest = Math.max(bench.longest, now - last);
    last = now;
    if (bench.beating) channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);`;

/** A heartbeat keeping its longest gap, read by `longest`; started anew by each call. */
export const HEARTBEAT = `
  const bench = { longest: 0, beating: true };
  window.__bench = bench;
  ${HEARTBEAT_OF_BENCH}`;

export const longest = (driver: WebDriver) => driver.executeScript<number>('window.__bench.beating = false; return window.__bench.longest');

/**
 * Waits until the page's thread has gone a second without a stop over 50 ms (at most 30 s). Some time
 * after the page makes a File of bytes, the engine stores them away on that thread in one piece: 0.4-0.5 s
 * for the 27 MiB PNG on a quiet machine, with nothing picked yet. A pick from the file dialog, a file on
 * disk, costs nothing of the kind, so the heartbeat starts only once that is over.
 */
export async function settle(driver: WebDriver): Promise<void> {
  await driver.executeScript(`
    const quiet = { lastStop: performance.now(), beating: true };
    window.__quiet = quiet;
    let last = performance.now();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const now = performance.now();
      if (now - last > 50) quiet.lastStop = now;
      last = now;
      if (quiet.beating) channel.port2.postMessage(0);
    };
    channel.port2.postMessage(0);`);
  const deadline = Date.now() + 30_000;
  while (Date.now() < deadline && !(await driver.executeScript<boolean>('return performance.now() - window.__quiet.lastStop > 1000'))) await driver.sleep(100);
  await driver.executeScript('window.__quiet.beating = false');
}

/** A file as the benchmarks pick it. */
export interface PickedFile {
  bytes: Buffer;
  name: string;
  type: string;
}

/** Makes the files in the page first, so that the heartbeat counts the tool's work, not theirs. */
export async function stageFiles(driver: WebDriver, picked: PickedFile, count = 1): Promise<void> {
  await driver.executeScript(
    `const text = atob(arguments[0]);
     const bytes = new Uint8Array(text.length);
     for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
     window.__benchFiles = Array.from({ length: arguments[3] }, (_, i) => new File([bytes], (i ? i + '-' : '') + arguments[1], { type: arguments[2] }));`,
    picked.bytes.toString('base64'),
    picked.name,
    picked.type,
    count,
  );
}

export const PICK = `
  const input = document.querySelector('[data-testid="image-picker-input"]');
  const transfer = new DataTransfer();
  for (const file of window.__benchFiles) transfer.items.add(file);
  delete window.__benchFiles;
  input.files = transfer.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));`;

export async function openTool(driver: WebDriver, tool: string): Promise<void> {
  await driver.get(`tollen://localhost/index.html?tool=${tool}`);
  await waitFor(async () => driver.executeScript('return !!document.querySelector(\'[data-testid="image-picker-input"]\')'), 'the tool');
}

/**
 * The program started for a benchmark, its page ready: scripts may run for minutes (making a 27 MiB file in
 * the page from its text takes a while on a busy machine), and with `at800` the window is 800 × 600.
 */
export async function launchForPicks(at800 = true): Promise<TollenApp> {
  const app = await launchTollen();
  await waitForPage(app.driver);
  await app.driver.manage().setTimeouts({ script: 600_000 });
  if (at800) await showWindowAt(app, 800, 600);
  return app;
}
