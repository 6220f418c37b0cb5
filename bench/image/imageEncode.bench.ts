// Benchmark: a 12-megapixel photo, a JPEG and a PNG, compressed and converted to each of four formats in
// the real window (WebKitGTK) and by the peer a user would otherwise pick: a plain page in headless
// Chromium that decodes, draws, encodes with Chromium's own canvas encoders and downloads
// (`chromiumPeer.ts`). Each run is timed from the pick to the saved file complete on disk; the rounds
// interleave the window and the peer job by job. Prints medians and the ratio of the medians.
// TOLLEN_BENCH_HEARTBEAT=1 also takes, in the window, the longest task on the page's thread from the pick
// to the saved file, which must stay under 200 ms whatever the job; the heartbeat that takes it keeps the
// page's thread busy, so those runs are no fair race with the peer. TOLLEN_BENCH_ONLY=<text> runs only the
// jobs whose "<photo> <job>" holds that text ("photo.png", "convert to BMP").
//
//   bench/image/run.sh 5 imageEncode
import { readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import { type TollenApp, waitFor } from '../../web/e2e/harness/tollen';
import { launchChromium, type LaunchedChromium } from '../../web/e2e/page/serve';
import { peerRun } from './chromiumPeer';
import { type EncodeJob, jobsFor, WINDOW_RUN } from './imageEncodeRun';
import { makePhoto } from './photo';
import { HEARTBEAT, launchForPicks, longest, openTool, type PickedFile, settle, stageFiles } from './windowPick';

const ROUNDS = Number(process.env.TOLLEN_BENCH_ROUNDS ?? 5);
const WITH_HEARTBEAT = process.env.TOLLEN_BENCH_HEARTBEAT === '1';
/** The longest task the page's thread may run while a picture of any format is encoded. */
const LONGEST_TASK_BOUND_MS = 200;

let app: TollenApp;
let chromium: LaunchedChromium;
let photos: PickedFile[];

beforeAll(async () => {
  chromium = await launchChromium();
  photos = [
    { bytes: await makePhoto(chromium.context, 4000, 3000), name: 'photo.jpg', type: 'image/jpeg' },
    { bytes: await makePhoto(chromium.context, 4000, 3000, 'image/png'), name: 'photo.png', type: 'image/png' },
  ];
  app = await launchForPicks(false);
});

afterAll(async () => {
  await app?.stop();
  await chromium?.close();
});

/** The first bytes of each format, to see that a saved file holds the format it was asked for. */
const SIGNATURES: Record<string, (head: Buffer) => boolean> = {
  'image/jpeg': (head) => head[0] === 0xff && head[1] === 0xd8,
  'image/png': (head) => head.subarray(1, 4).toString('latin1') === 'PNG',
  'image/webp': (head) => head.subarray(0, 4).toString('latin1') === 'RIFF' && head.subarray(8, 12).toString('latin1') === 'WEBP',
  'image/bmp': (head) => head.subarray(0, 2).toString('latin1') === 'BM',
};

function checkFormat(head: Buffer, job: EncodeJob, where: string): void {
  if (!SIGNATURES[job.peer.type](head)) throw new Error(`${where}, ${job.name}: the saved file is no ${job.peer.type}`);
}

/**
 * The saved file in the program's downloads folder once it is complete: named, not empty, and neither
 * the engine's partial file nor the host's hidden temporary one beside it.
 */
function completeDownload(folder: string): string | undefined {
  const names = readdirSync(folder);
  if (names.some((name) => name.startsWith('.') || name.endsWith('.wkdownload'))) return undefined;
  const [saved] = names;
  return saved && statSync(join(folder, saved)).size > 0 ? join(folder, saved) : undefined;
}

async function inWindow(photo: PickedFile, job: EncodeJob): Promise<{ ms: number; longestTaskMs?: number }> {
  const { driver } = app;
  const folder = app.dirs.downloads;
  for (const name of readdirSync(folder)) rmSync(join(folder, name), { force: true });
  await openTool(driver, job.tool);
  await stageFiles(driver, photo);
  await settle(driver);
  if (WITH_HEARTBEAT) await driver.executeScript(HEARTBEAT);
  const start = Date.now();
  const error = await driver.executeAsyncScript<string | null>(WINDOW_RUN, job.target ?? null);
  if (error) throw new Error(`window, ${job.name}: ${error}`);
  const saved = await waitFor(() => completeDownload(folder), 'the saved file', 600_000);
  const ms = Date.now() - start;
  const longestTaskMs = WITH_HEARTBEAT ? await longest(driver) : undefined;
  checkFormat(readFileSync(saved).subarray(0, 16), job, 'window');
  rmSync(saved);
  return { ms, longestTaskMs };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const seconds = (ms: number) => (ms / 1000).toFixed(2);

it('compresses and converts a 12-megapixel JPEG and PNG, pick to saved file, beside Chromium', { timeout: 7_200_000 }, async () => {
  const window: Record<string, number[]> = {};
  const tasks: Record<string, number[]> = {};
  const peer: Record<string, number[]> = {};
  for (let round = 0; round < ROUNDS; round++) {
    for (const photo of photos) {
      for (const job of jobsFor(photo.type as 'image/jpeg' | 'image/png')) {
        const key = `${photo.name} ${job.name}`;
        if (process.env.TOLLEN_BENCH_ONLY && !key.includes(process.env.TOLLEN_BENCH_ONLY)) continue;
        const ours = await inWindow(photo, job);
        (window[key] ??= []).push(ours.ms);
        if (ours.longestTaskMs !== undefined) (tasks[key] ??= []).push(ours.longestTaskMs);
        const theirs = await peerRun(chromium.context, photo, job.peer);
        checkFormat(theirs.head, job, 'Chromium');
        (peer[key] ??= []).push(theirs.ms);
      }
    }
  }
  const lines = [
    `photos 4000 × 3000: JPEG ${(photos[0].bytes.length / 2 ** 20).toFixed(1)} MiB, PNG ${(photos[1].bytes.length / 2 ** 20).toFixed(1)} MiB; ` +
      `${ROUNDS} interleaved rounds; pick to saved file, medians in s (fastest–slowest round)`,
    `| photo | job | window s | Chromium s (its canvas encoders) | window ÷ Chromium |${WITH_HEARTBEAT ? ' longest task in the window, ms (worst) |' : ''}`,
    `|---|---|---|---|---|${WITH_HEARTBEAT ? '---|' : ''}`,
  ];
  const overBound: string[] = [];
  const range = (values: number[]) => `${seconds(median(values))} (${seconds(Math.min(...values))}–${seconds(Math.max(...values))})`;
  for (const key of Object.keys(window)) {
    const [photo, ...job] = key.split(' ');
    const w = window[key];
    const c = peer[key];
    let row = `| ${photo} | ${job.join(' ')} | ${range(w)} | ${range(c)} | ${(median(w) / median(c)).toFixed(2)} |`;
    if (WITH_HEARTBEAT) {
      const worst = Math.max(...tasks[key]);
      row += ` ${median(tasks[key]).toFixed(0)} (${worst.toFixed(0)}) |`;
      if (worst >= LONGEST_TASK_BOUND_MS) overBound.push(`${key}: ${worst.toFixed(0)} ms`);
    }
    lines.push(row);
  }
  if (WITH_HEARTBEAT) {
    lines.push(
      overBound.length === 0
        ? `every run in the window kept the page's thread free of tasks of ${LONGEST_TASK_BOUND_MS} ms or more`
        : `OVER THE BOUND of ${LONGEST_TASK_BOUND_MS} ms in the window (worst round): ${overBound.join(', ')}`,
    );
  }
  const report = lines.join('\n');
  console.log(report);
  if (process.env.TOLLEN_BENCH_REPORT) writeFileSync(process.env.TOLLEN_BENCH_REPORT, `${report}\n`);
});
