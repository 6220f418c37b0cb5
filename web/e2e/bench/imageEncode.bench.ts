// Benchmark: the same production page in the real window (WebKitGTK) and in headless Chromium. A
// 4000 × 3000 photo is compressed to JPEG at 0.8 and converted to WebP; for each, the pick-to-result time
// and the longest task on the page's thread. Chromium's own canvas WebP encoder (the same steps without
// the page's encoder) is measured too, as the reference for WebP. Prints medians and ratios.
//
//   bench/image/run.sh [rounds]
import { writeFileSync } from 'node:fs';
import { afterAll, beforeAll, it } from 'vitest';
import { launchTollen, type TollenApp, waitFor, waitForPage } from '../harness/tollen';
import { distFolder, launchChromium, type LaunchedChromium, serveDist, type ServedSite } from '../page/serve';
import { type EncodeRunKind, type EncodeRunResult, encodeRunAsyncScript, encodeRunSource } from './imageEncodeRun';
import { makePhotoJpeg } from './photo';

const ROUNDS = Number(process.env.TOLLEN_BENCH_ROUNDS ?? 3);
const TOOL: Record<EncodeRunKind, string> = {
  'compress-jpeg': 'img-compress',
  'convert-webp': 'img-convert',
  'native-webp': 'img-convert',
};

let app: TollenApp;
let site: ServedSite;
let chromium: LaunchedChromium;
let photo: Buffer;

beforeAll(async () => {
  site = await serveDist(distFolder());
  chromium = await launchChromium();
  photo = await makePhotoJpeg(chromium.context, 4000, 3000);
  app = await launchTollen();
  await waitForPage(app.driver);
});

afterAll(async () => {
  await app?.stop();
  await chromium?.close();
  await site?.close();
});

async function inWindow(kind: EncodeRunKind): Promise<EncodeRunResult> {
  await app.driver.get(`tollen://localhost/index.html?tool=${TOOL[kind]}`);
  await waitFor(async () => app.driver.executeScript('return !!document.querySelector(\'[data-testid="image-picker-input"]\')'), 'the tool');
  const result = (await app.driver.executeAsyncScript(encodeRunAsyncScript, kind, photo.toString('base64'), 'photo.jpg', 'image/jpeg')) as EncodeRunResult & {
    error?: string;
  };
  if (result.error) throw new Error(result.error);
  return result;
}

async function inChromium(kind: EncodeRunKind): Promise<EncodeRunResult> {
  const page = await chromium.context.newPage();
  try {
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(`${site.origin}/?tool=${TOOL[kind]}`);
    await page.getByTestId('image-picker-input').waitFor({ state: 'attached' });
    return await page.evaluate(
      ([source, args]) => (new Function(`return (async function () { ${source} })`)() as (...a: unknown[]) => Promise<EncodeRunResult>)(...args),
      [encodeRunSource, [kind, photo.toString('base64'), 'photo.jpg', 'image/jpeg']] as const,
    );
  } finally {
    await page.close();
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

it('compresses and converts a 4000 × 3000 photo in both browsers', { timeout: 1_800_000 }, async () => {
  const samples: Record<string, EncodeRunResult[]> = {};
  const record = (key: string, result: EncodeRunResult) => (samples[key] ??= []).push(result);
  for (let round = 0; round < ROUNDS; round++) {
    for (const kind of ['compress-jpeg', 'convert-webp'] as const) {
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
    `photo: 4000 × 3000 JPEG, ${(photo.length / 1024 / 1024).toFixed(1)} MiB; ${ROUNDS} rounds; medians (worst round in brackets)`,
    '| run | window ms | Chromium ms | ratio | longest task on the page thread, window / Chromium ms |',
    '|---|---|---|---|---|',
  ];
  for (const kind of ['compress-jpeg', 'convert-webp'] as const) {
    const w = figure(`window ${kind}`);
    const c = figure(`chromium ${kind}`);
    lines.push(`| ${kind} (page's path in both) | ${w.ms.toFixed(0)} | ${c.ms.toFixed(0)} | ${(w.ms / c.ms).toFixed(2)} | ${tasks(w, c)} |`);
  }
  const w = figure('window convert-webp');
  const n = figure('chromium native-webp');
  lines.push(`| convert-webp against Chromium's own canvas WebP | ${w.ms.toFixed(0)} | ${n.ms.toFixed(0)} | ${(w.ms / n.ms).toFixed(2)} | ${tasks(w, n)} |`);
  const report = lines.join('\n');
  console.log(report);
  if (process.env.TOLLEN_BENCH_REPORT) writeFileSync(process.env.TOLLEN_BENCH_REPORT, `${report}\n`);
});
