// Benchmark: the crop of a 12-megapixel phone photo (a JPEG of 4000 × 3000 with EXIF orientation 6, 3000 ×
// 4000 upright) saved, timed from the press of the save button to the PNG complete on disk, in the real
// window (WebKitGTK, 800 × 600, the first crop box, which there frames nearly the whole photo) and by the
// peer a user would otherwise pick: a plain page in headless Chromium that, given the photo, decodes it,
// draws the same region of it, encodes it with Chromium's canvas (toBlob) and downloads it
// (`chromiumPeer.ts`; its save press is the handing over of the photo).
//
// In the window the press opens the save dialog. The figure compared is the fastest user's: one who takes
// the proposed name with Return as soon as the dialog shows, as the peer's download takes its name. The
// dialog then saves in the folder it opened in, the program's working folder (the home the harness gives
// it), under the page's proposed name ("Vexa裁剪_" and the milliseconds); that file is waited for. The
// program's own waits are given beside it: the press to the dialog shown, and the answer (the driver's
// focus and Return, a few tens of ms, included) to the file. A second variant has the driver type a path
// into the dialog first (about a second at its pace): the crop is made while the path is typed, so from
// the answer to the file is then only what typing did not hide. The rounds alternate which side goes
// first. Prints medians and the ratio of the medians.
//
//   bench/image/run.sh 5 cropSave
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, it } from 'vitest';
import { clickText } from '../../web/e2e/harness/actions';
import { answerDialog, findWindows, type TollenApp, waitFor } from '../../web/e2e/harness/tollen';
import { launchChromium, type LaunchedChromium } from '../../web/e2e/page/serve';
import { peerRun } from './chromiumPeer';
import { makePhoto, withOrientation } from './photo';
import { launchForPicks, openTool, PICK, type PickedFile, settle, stageFiles } from './windowPick';

const ROUNDS = Number(process.env.TOLLEN_BENCH_ROUNDS ?? 5);
const UPRIGHT = { width: 3000, height: 4000 };

let app: TollenApp;
let chromium: LaunchedChromium;
let photo: PickedFile;

beforeAll(async () => {
  chromium = await launchChromium();
  photo = { bytes: withOrientation(await makePhoto(chromium.context, 4000, 3000), 6), name: 'phone.jpg', type: 'image/jpeg' };
  app = await launchForPicks();
});

afterAll(async () => {
  await app?.stop();
  await chromium?.close();
});

/** A PNG's size from its header, once the file ends in its end chunk; null before. */
function completePng(path: string): { width: number; height: number } | null {
  if (!existsSync(path)) return null;
  const bytes = readFileSync(path);
  if (bytes.length < 45 || bytes.subarray(bytes.length - 8, bytes.length - 4).toString('latin1') !== 'IEND') return null;
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

interface WindowRun {
  /** The press to the file complete on disk. */
  ms: number;
  /** The press to the dialog shown. */
  dialog: number;
  /** The dialog's answer begun to the file complete on disk. */
  afterAnswer: number;
  size: { width: number; height: number };
}

/** How the driver answers the save dialog: Return on the proposed name, or a path typed first. */
type Answer = 'at once' | 'typed';

const PROPOSED = /^Vexa裁剪_\d+\.png$/;

async function windowRun(round: number, answer: Answer): Promise<WindowRun> {
  const { driver } = app;
  await openTool(driver, 'img-crop');
  await stageFiles(driver, photo);
  await settle(driver);
  await driver.executeScript(PICK);
  await waitFor(async () => driver.executeScript(`return !!document.querySelector('img[alt="Source"]')?.complete`), 'the photo shown', 300_000);
  // Laid out hidden until loaded; then the first box is placed.
  await waitFor(async () => driver.executeScript(`return !document.querySelector('img[alt="Source"]').parentElement.classList.contains('invisible')`), 'the first crop box');
  await settle(driver);
  const folder = app.dirs.home;
  const before = new Set(readdirSync(folder));
  const typed = join(app.dirs.pictures, `crop-${round}`);
  // The file the answer makes: the typed path with the default extension, or the proposed name, new in the
  // dialog's folder (the only one of that name, once it shows).
  const saved = () => {
    if (answer === 'typed') return `${typed}.png`;
    const added = readdirSync(folder).filter((name) => !before.has(name) && PROPOSED.test(name));
    return added.length === 1 ? join(folder, added[0]) : null;
  };
  const start = Date.now();
  await clickText(driver, 'button', '下载结果');
  await waitFor(async () => (await findWindows('Save File')).length > 0, 'the save dialog', 120_000);
  const shown = Date.now();
  await answerDialog({ title: 'Save File', ...(answer === 'typed' ? { text: typed } : {}), key: 'Return' });
  // The answer begins with the Return once a path is typed; at once, as soon as the dialog shows.
  const answered = answer === 'typed' ? Date.now() : shown;
  const path = await waitFor(() => saved(), 'the saved file named', 120_000);
  const size = await waitFor(async () => completePng(path), 'the saved crop', 120_000);
  const end = Date.now();
  rmSync(path, { force: true });
  return { ms: end - start, dialog: shown - start, afterAnswer: end - answered, size };
}

/** The peer's crop of the same size, centred as the first crop box is. */
async function peerCrop(size: { width: number; height: number }): Promise<number> {
  const crop = { x: Math.round((UPRIGHT.width - size.width) / 2), y: Math.round((UPRIGHT.height - size.height) / 2), ...size };
  const { ms, head } = await peerRun(chromium.context, photo, { type: 'image/png', white: false, crop });
  if (head.subarray(1, 4).toString('latin1') !== 'PNG') throw new Error('The peer saved no PNG');
  return ms;
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values: number[]) => `${median(values).toFixed(0)} (${Math.min(...values).toFixed(0)}–${Math.max(...values).toFixed(0)})`;

it('saves the crop of a 12-megapixel photo, from the press to the file on disk', { timeout: 3_600_000 }, async () => {
  const atOnce: WindowRun[] = [];
  const typed: WindowRun[] = [];
  const peer: number[] = [];
  for (let round = 0; round < ROUNDS; round++) {
    if (round % 2 === 1 && atOnce.length > 0) peer.push(await peerCrop(atOnce[0].size));
    const run = await windowRun(round, 'at once');
    atOnce.push(run);
    typed.push(await windowRun(round, 'typed'));
    if (round % 2 === 0) peer.push(await peerCrop(run.size));
  }
  const { width, height } = atOnce[0].size;
  const tollen = atOnce.map((run) => run.ms);
  const row = (name: string, runs: WindowRun[]) =>
    `| ${name} | ${spread(runs.map((run) => run.ms))} | ${spread(runs.map((run) => run.dialog))} | ${spread(runs.map((run) => run.afterAnswer))} |`;
  const report = [
    `photo: 4000 × 3000 JPEG with EXIF orientation 6, ${(photo.bytes.length / 1024 / 1024).toFixed(1)} MiB; crop ${width} × ${height} saved as PNG; the window at 800 × 600; ${ROUNDS} rounds; medians (least–most)`,
    '| | save press to file on disk, ms | save press to dialog, ms | dialog answered to file, ms |',
    '|---|---|---|---|',
    row('Tollen, the proposed name taken at once', atOnce),
    row('Tollen, a path typed (the driver\'s typing in the first column)', typed),
    `| Chromium (no dialog) | ${spread(peer)} | | |`,
    `| Tollen at once ÷ Chromium | ${(median(tollen) / median(peer)).toFixed(2)} | | |`,
  ].join('\n');
  console.log(report);
  if (process.env.TOLLEN_BENCH_REPORT_CROP) writeFileSync(process.env.TOLLEN_BENCH_REPORT_CROP, `${report}\n`);
});
