// Benchmark: the same production page in the real window (WebKitGTK) and in headless Chromium. A
// 4000 × 3000 photo is compressed (a JPEG at 80 %, a PNG at 100 %) and converted to each of the four
// formats; for each, the time to the result and the longest task on the page's thread, which must stay
// under 200 ms in the window whatever the format. Chromium's own canvas WebP encoder (the same steps
// without the page's encoder) is measured too, as the reference for WebP. Prints medians and ratios.
//
//   bench/image/run.sh [rounds]
import { writeFileSync } from 'node:fs';
import { afterAll, beforeAll, it } from 'vitest';
import { launchTollen, type TollenApp, waitFor, waitForPage } from '../../web/e2e/harness/tollen';
import { distFolder, launchChromium, type LaunchedChromium, serveDist, type ServedSite } from '../../web/e2e/page/serve';
import { type EncodeRunKind, type EncodeRunResult, encodeRunAsyncScript, encodeRunSource, TOOL_OF_RUN } from './imageEncodeRun';
import { makePhoto } from './photo';

const ROUNDS = Number(process.env.TOLLEN_BENCH_ROUNDS ?? 3);
/** The longest task the page's thread may run while a picture of any format is encoded. */
const LONGEST_TASK_BOUND_MS = 200;
const KINDS = ['compress-jpeg', 'compress-png', 'convert-jpeg', 'convert-png', 'convert-webp', 'convert-bmp'] as const;

let app: TollenApp;
let site: ServedSite;
let chromium: LaunchedChromium;
let photos: Record<'jpeg' | 'png', Buffer>;

beforeAll(async () => {
  site = await serveDist(distFolder());
  chromium = await launchChromium();
  photos = {
    jpeg: await makePhoto(chromium.context, 4000, 3000),
    png: await makePhoto(chromium.context, 4000, 3000, 'image/png'),
  };
  app = await launchTollen();
  await waitForPage(app.driver);
  await app.driver.manage().setTimeouts({ script: 600_000 });
});

afterAll(async () => {
  await app?.stop();
  await chromium?.close();
  await site?.close();
});

/** The file a run picks: the PNG photo for a compression to PNG, the JPEG one otherwise. */
const fileFor = (kind: EncodeRunKind) =>
  kind === 'compress-png'
    ? [photos.png.toString('base64'), 'photo.png', 'image/png']
    : [photos.jpeg.toString('base64'), 'photo.jpg', 'image/jpeg'];

async function inWindow(kind: EncodeRunKind): Promise<EncodeRunResult> {
  await app.driver.get(`tollen://localhost/index.html?tool=${TOOL_OF_RUN[kind]}`);
  await waitFor(async () => app.driver.executeScript('return !!document.querySelector(\'[data-testid="image-picker-input"]\')'), 'the tool');
  const result = (await app.driver.executeAsyncScript(encodeRunAsyncScript, kind, ...fileFor(kind))) as EncodeRunResult & { error?: string };
  if (result.error) throw new Error(result.error);
  return result;
}

async function inChromium(kind: EncodeRunKind): Promise<EncodeRunResult> {
  const page = await chromium.context.newPage();
  try {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(`${site.origin}/?tool=${TOOL_OF_RUN[kind]}`);
    await page.getByTestId('image-picker-input').waitFor({ state: 'attached' });
    return await page.evaluate(
      ([source, args]) => (new Function(`return (async function () { ${source} })`)() as (...a: unknown[]) => Promise<EncodeRunResult>)(...args),
      [encodeRunSource, [kind, ...fileFor(kind)]] as const,
    );
  } finally {
    await page.close();
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

it('compresses and converts a 4000 × 3000 photo in both browsers', { timeout: 3_600_000 }, async () => {
  const samples: Record<string, EncodeRunResult[]> = {};
  const record = (key: string, result: EncodeRunResult) => (samples[key] ??= []).push(result);
  for (let round = 0; round < ROUNDS; round++) {
    for (const kind of KINDS) {
      record(`window ${kind}`, await inWindow(kind));
      record(`chromium ${kind}`, await inChromium(kind));
    }
    record('chromium native-webp', await inChromium('native-webp'));
  }
  const figure = (key: string) => ({
    ms: median(samples[key].map((s) => s.ms)),
    longest: median(samples[key].map((s) => s.longestTaskMs)),
    worst: Math.max(...samples[key].map((s) => s.longestTaskMs)),
  });
  const tasks = (a: ReturnType<typeof figure>, b: ReturnType<typeof figure>) =>
    `${a.longest.toFixed(0)} (${a.worst.toFixed(0)}) / ${b.longest.toFixed(0)} (${b.worst.toFixed(0)})`;
  const lines = [
    `photo: 4000 × 3000, JPEG ${(photos.jpeg.length / 1024 / 1024).toFixed(1)} MiB, PNG ${(photos.png.length / 1024 / 1024).toFixed(1)} MiB; ` +
      `${ROUNDS} rounds; medians (worst round in brackets)`,
    '| run | window ms | Chromium ms | ratio | longest task on the page thread, window / Chromium ms |',
    '|---|---|---|---|---|',
  ];
  const overBound: string[] = [];
  for (const kind of KINDS) {
    const w = figure(`window ${kind}`);
    const c = figure(`chromium ${kind}`);
    lines.push(`| ${kind} (page's path in both) | ${w.ms.toFixed(0)} | ${c.ms.toFixed(0)} | ${(w.ms / c.ms).toFixed(2)} | ${tasks(w, c)} |`);
    if (w.worst >= LONGEST_TASK_BOUND_MS) overBound.push(`${kind}: ${w.worst.toFixed(0)} ms`);
  }
  const w = figure('window convert-webp');
  const n = figure('chromium native-webp');
  lines.push(`| convert-webp against Chromium's own canvas WebP | ${w.ms.toFixed(0)} | ${n.ms.toFixed(0)} | ${(w.ms / n.ms).toFixed(2)} | ${tasks(w, n)} |`);
  lines.push(
    overBound.length === 0
      ? `every run in the window kept the page's thread free of tasks of ${LONGEST_TASK_BOUND_MS} ms or more`
      : `OVER THE BOUND of ${LONGEST_TASK_BOUND_MS} ms in the window (worst round): ${overBound.join(', ')}`,
  );
  const report = lines.join('\n');
  console.log(report);
  if (process.env.TOLLEN_BENCH_REPORT) writeFileSync(process.env.TOLLEN_BENCH_REPORT, `${report}\n`);
});
