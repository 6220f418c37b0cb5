// Benchmark: each image tool in the real window (WebKitGTK) at 800 × 600 given a 12-megapixel phone
// photo, as a JPEG with its orientation in EXIF (4000 × 3000 stored, 3000 × 4000 upright) and as a PNG,
// then a file cut short and a text file named as a JPEG. For each: the longest task on the page's thread
// (the longest gap of a heartbeat of back-to-back message tasks) from the pick to the picture taken in,
// and, for the tools that save through the save dialog, from the save press to the dialog, and that
// longest task from the pick until the file is written (the crop, the ID photo); the time from the pick
// of a bad file to the tool's refusal, and the longest task from that pick until the page is quiet.
// Last, the collage's memory: nine photos added and removed again five times, the web process's
// resident memory after each removal and after leaving the tool (3 s and 30 s after), and each time from
// the pick of the nine to the first preview shown; against it, after each round, a plain page in headless
// Chromium that decodes the nine (createImageBitmap) and draws them into a canvas of the preview's size
// (`collagePeerRun`), timed from the pick to the drawing done.
//
//   bench/image/run.sh [rounds]
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import type { WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, it } from 'vitest';
import { clickText } from '../../web/e2e/harness/actions';
import { answerDialog, findWindows, type TollenApp, waitFor, webProcessesOf } from '../../web/e2e/harness/tollen';
import { type LaunchedChromium, launchChromium } from '../../web/e2e/page/serve';
import { collagePeerRun } from './chromiumPeer';
import { makePhoto, withOrientation } from './photo';
import { HEARTBEAT, launchForPicks, longest, openTool, PICK, settle, stageFiles } from './windowPick';

const ROUNDS = Number(process.env.TOLLEN_BENCH_ROUNDS ?? 3);
const MEMORY_ROUNDS = 5;
// The collage's preview: the longer side of its canvas at the window's one device pixel to a CSS pixel
// (PREVIEW_SIDE), and the spacing it starts with.
const COLLAGE_PREVIEW_SIDE = 1024;
const COLLAGE_SPACING = 10;

let app: TollenApp;
let files: Record<'jpeg' | 'png' | 'cut' | 'fake', { bytes: Buffer; name: string; type: string }>;

beforeAll(async () => {
  const chromium = await launchChromium();
  const jpeg = withOrientation(await makePhoto(chromium.context, 4000, 3000), 6);
  const png = await makePhoto(chromium.context, 4000, 3000, 'image/png');
  await chromium.close();
  files = {
    jpeg: { bytes: jpeg, name: 'phone.jpg', type: 'image/jpeg' },
    png: { bytes: png, name: 'phone.png', type: 'image/png' },
    cut: { bytes: jpeg.subarray(0, Math.floor(jpeg.length / 2)), name: 'cut.jpg', type: 'image/jpeg' },
    fake: { bytes: Buffer.from('not a picture at all\n'.repeat(1000)), name: 'fake.jpg', type: 'image/jpeg' },
  };
  app = await launchForPicks();
});

afterAll(async () => {
  await app?.stop();
});

interface Tool {
  id: string;
  /** True once the picked picture is taken in (shown, or its result shown); none: refusals only. */
  takenIn?: string;
  /** The button that starts the work on a picked file, where one must be pressed. */
  start?: string;
  save?: string;
}

const shown = (alt: string) => `return !!document.querySelector('img[alt="${alt}"]')?.complete && document.querySelector('img[alt="${alt}"]').naturalWidth > 0`;
// The refusal each tool shows: "无法读取该图片…", or the collage's "有 1 个文件无法作为图片读取…".
const refusedShown = `return [...document.querySelectorAll('p, div, span')].some((e) => e.children.length === 0 && /无法读取|无法作为图片读取/.test(e.textContent))`;

const TOOLS: Tool[] = [
  { id: 'img-crop', takenIn: shown('Source'), save: '下载结果' },
  { id: 'img-watermark', takenIn: shown('Preview'), save: '下载处理后的图片' },
  { id: 'img-collage', takenIn: shown('Collage Preview'), save: '下载拼图' },
  { id: 'id-photo', takenIn: shown('ID Photo Preview'), save: '下载证件照' },
  { id: 'img-compress', takenIn: shown('Compressed') },
  { id: 'img-convert', start: '开始转换' },
];

/**
 * From the save press to the dialog; the file is then written to `path` (given the extension of the
 * picture's format, which the dialog adds), and the longest task until it is there.
 */
async function saveThrough(driver: WebDriver, button: string, path: string): Promise<{ dialog: number; written: number }> {
  const start = Date.now();
  await clickText(driver, 'button', button);
  await waitFor(async () => (await findWindows('Save File')).length > 0, 'the save dialog', 120_000);
  const dialog = Date.now() - start;
  await answerDialog({ title: 'Save File', text: path, key: 'Return' });
  const written = await waitFor(
    async () => {
      const saved = readdirSync(dirname(path)).find((name) => name.startsWith(`${basename(path)}.`));
      return saved && readFileSync(join(dirname(path), saved)).length > 0 ? Date.now() - start : undefined;
    },
    'the saved file',
    120_000,
  );
  return { dialog, written };
}

interface PickRound {
  longestPick: number;
  dialog?: number;
  longestToSaved?: number;
}

async function pickRound(tool: Tool & { takenIn: string }, file: keyof typeof files, round: number): Promise<PickRound> {
  const { driver } = app;
  await openTool(driver, tool.id);
  await stageFiles(driver, files[file]);
  await settle(driver);
  await driver.executeScript(HEARTBEAT);
  await driver.executeScript(PICK);
  await waitFor(async () => driver.executeScript(tool.takenIn), `${tool.id} to take the ${file}`, 300_000);
  const longestPick = await longest(driver);
  if (!tool.save) return { longestPick };
  await driver.executeScript(HEARTBEAT);
  const { dialog } = await saveThrough(driver, tool.save, join(app.dirs.pictures, `${tool.id}-${file}-${round}`));
  return { longestPick, dialog, longestToSaved: Math.max(longestPick, await longest(driver)) };
}

interface Refusal {
  ms: number;
  /** The longest task from the pick until the page has been quiet for a second after the refusal. */
  longest: number;
}

async function refusal(tool: Tool, file: 'cut' | 'fake'): Promise<Refusal> {
  const { driver } = app;
  await openTool(driver, tool.id);
  await stageFiles(driver, files[file]);
  await settle(driver);
  await driver.executeScript(HEARTBEAT);
  const start = Date.now();
  await driver.executeScript(PICK);
  if (tool.start) await clickText(driver, 'button', tool.start);
  await waitFor(async () => driver.executeScript(refusedShown), `${tool.id} to refuse the ${file} file`, 120_000);
  const ms = Date.now() - start;
  // What the tool shows of the refused file is drawn after the refusal.
  await settle(driver);
  return { ms, longest: await longest(driver) };
}

const memoryMiB = (pid: number) => {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? NaN) / 1024;
};

/**
 * The collage: nine photos added and all removed, `MEMORY_ROUNDS` times; the web process's memory after
 * each, and from each pick to the first preview of the nine.
 */
async function memoryRounds(chromium: LaunchedChromium): Promise<{ before: number; after: number[]; firstPreview: number[]; peer: number[] }> {
  const { driver } = app;
  const [web] = webProcessesOf(app.pid);
  await openTool(driver, 'img-collage');
  await driver.sleep(3000);
  const before = memoryMiB(web);
  const after: number[] = [];
  const firstPreview: number[] = [];
  const peer: number[] = [];
  for (let round = 0; round < MEMORY_ROUNDS; round++) {
    await stageFiles(driver, files.jpeg, 9);
    const start = Date.now();
    await driver.executeScript(PICK);
    await waitFor(async () => driver.executeScript(shown('Collage Preview')), 'the collage of nine', 300_000);
    firstPreview.push(Date.now() - start);
    await waitFor(async () => driver.executeScript("return document.querySelectorAll('img[alt=\"thumb\"]').length === 9"), 'nine thumbnails', 300_000);
    while (await driver.executeScript<boolean>('return !!document.querySelector(\'button[title="删除"]\')')) {
      await driver.executeScript('document.querySelector(\'button[title="删除"]\').click()');
    }
    // What the engine gives back it gives back once the page is quiet: a few seconds, then a collection.
    await driver.sleep(3000);
    after.push(memoryMiB(web));
    peer.push(await collagePeerRun(chromium.context, files.jpeg, 9, COLLAGE_PREVIEW_SIDE, COLLAGE_SPACING));
  }
  // Left as a user leaves it, through the sidebar: a new document instead (the driver loading another
  // address) leaves the whole page the tool was on in the engine's back-forward cache, 90-100 MiB more.
  await driver.executeScript('document.querySelector(\'img[alt="Tollen"]\').closest("button").click()');
  await waitFor(async () => !(await driver.executeScript('return !!document.querySelector(\'[data-testid="image-picker-input"]\')')), 'the tool to close');
  await driver.sleep(3000);
  after.push(memoryMiB(web));
  await driver.sleep(27_000);
  after.push(memoryMiB(web));
  return { before, after, firstPreview, peer };
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const cell = (values: (number | undefined)[]) => {
  const known = values.filter((value): value is number => value !== undefined && !Number.isNaN(value));
  return known.length === 0 ? '' : `${median(known).toFixed(0)} (${Math.max(...known).toFixed(0)})`;
};

it('takes 12-megapixel photos into each image tool, saves them and refuses bad files', { timeout: 3_600_000 }, async () => {
  const picks: Record<string, PickRound[]> = {};
  const refusals: Record<string, Refusal[]> = {};
  // TOLLEN_BENCH_MEMORY_ONLY=1: the collage's memory rounds alone, in a web process that did nothing else.
  for (let round = 0; round < (process.env.TOLLEN_BENCH_MEMORY_ONLY ? 0 : ROUNDS); round++) {
    for (const tool of TOOLS) {
      const { takenIn } = tool;
      if (takenIn) for (const file of ['jpeg', 'png'] as const) (picks[`${tool.id} ${file}`] ??= []).push(await pickRound({ ...tool, takenIn }, file, round));
      for (const file of ['cut', 'fake'] as const) (refusals[`${tool.id} ${file}`] ??= []).push(await refusal(tool, file));
    }
  }
  const chromium = await launchChromium();
  const { before, after: memory, firstPreview, peer } = await memoryRounds(chromium).finally(() => chromium.close());
  const lines = [
    `photos: 4000 × 3000 JPEG with EXIF orientation 6, ${(files.jpeg.bytes.length / 1024 / 1024).toFixed(1)} MiB; PNG ${(files.png.bytes.length / 1024 / 1024).toFixed(1)} MiB; ` +
      `the window at 800 × 600; ${ROUNDS} rounds; medians (worst in brackets)`,
    '| tool | photo | longest task, pick to taken in, ms | save press to dialog ms | longest task, pick to saved file, ms |',
    '|---|---|---|---|---|',
  ];
  for (const [key, rounds] of Object.entries(picks)) {
    const [tool, file] = key.split(' ');
    lines.push(`| ${tool} | ${file} | ${cell(rounds.map((r) => r.longestPick))} | ${cell(rounds.map((r) => r.dialog))} | ${cell(rounds.map((r) => r.longestToSaved))} |`);
  }
  lines.push(
    '',
    '| tool | file cut short refused, ms | longest task, its pick until quiet, ms | text file named .jpg refused, ms | longest task, its pick until quiet, ms |',
    '|---|---|---|---|---|',
  );
  const refusalCells = (key: string) => [cell((refusals[key] ?? []).map((r) => r.ms)), cell((refusals[key] ?? []).map((r) => r.longest))].join(' | ');
  for (const tool of TOOLS) lines.push(`| ${tool.id} | ${refusalCells(`${tool.id} cut`)} | ${refusalCells(`${tool.id} fake`)} |`);
  lines.push(
    '',
    `collage, nine photos added and removed ${MEMORY_ROUNDS} times: web process resident MiB with the tool open before ${before.toFixed(0)}, after each removal ${memory.slice(0, -2).map((m) => m.toFixed(0)).join(', ')}; after leaving the tool through the sidebar ${memory.at(-2)?.toFixed(0)}, 30 s later ${memory.at(-1)?.toFixed(0)}`,
    `collage, pick of nine photos to the first preview: ${cell(firstPreview)} ms; Chromium's plain page, the nine decoded and drawn at the preview's size: ${cell(peer)} ms; ` +
      `ratio of the medians ${(median(firstPreview) / median(peer)).toFixed(2)}`,
  );
  const report = lines.join('\n');
  console.log(report);
  if (process.env.TOLLEN_BENCH_REPORT_PICK) writeFileSync(process.env.TOLLEN_BENCH_REPORT_PICK, `${report}\n`);
});
