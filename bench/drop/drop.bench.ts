// A picture dropped on the compression tool in the real program under Xvfb, dragged from a stand-in file
// manager with xdotool (web/e2e/harness/drag.ts). Each round on a fresh start: the time from letting go
// of the button to the shell's event in the page (the file's content handed over) and to the tool taking
// the picture ("重新上传" shows); the host's own process (not the web process): its peak resident memory
// above what it held before the drop, and what it still holds more once the tool has the picture and the
// page has been asked once more. A 60 MiB picture (noise, so that PNG cannot shrink it) and a small one.
// Run with run.sh here; prints a Markdown table of medians (and ranges).
import { randomFillSync } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { dragOntoWindow } from '../../web/e2e/harness/drag';
import { samplePng } from '../../web/e2e/harness/imageFiles';
import { encodePng } from '../../web/e2e/harness/png';
import { launchTollen, waitFor, waitForPage } from '../../web/e2e/harness/tollen';

const ROUNDS = Number(process.env.DROP_BENCH_ROUNDS ?? 5);

function noisePng(bytes: number): Buffer {
  const side = Math.ceil(Math.sqrt(bytes / 4));
  return encodePng(side, side, randomFillSync(new Uint8Array(side * side * 4)));
}

function memoryKib(pid: number, field: 'VmRSS' | 'VmHWM'): number {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(`${field}:`));
  return Number(line?.split(/\s+/)[1]);
}

interface Round {
  handedMs: number;
  takenMs: number;
  peakMiB: number;
  keptMiB: number;
}

async function dropOnce(file: string): Promise<Round> {
  const app = await launchTollen();
  try {
    await waitForPage(app.driver);
    await app.driver.get('tollen://localhost/index.html?tool=img-compress');
    await waitFor(async () => (await app.driver.findElements(By.xpath("//*[normalize-space(.)='点击或拖拽上传图片']"))).length > 0, 'the empty area');
    await app.driver.executeScript(
      `window.__droppedAt = null;
       window.addEventListener('tollen-files-dropped', () => { window.__droppedAt = Date.now(); });`,
    );
    const before = memoryKib(app.pid, 'VmRSS');
    const { releasedAt } = await dragOntoWindow(file);
    const droppedAt = await waitFor(() => app.driver.executeScript<number | null>('return window.__droppedAt'), 'the shell\'s event', 120_000);
    await waitFor(async () => (await app.driver.findElements(By.xpath("//button[normalize-space(.)='重新上传']"))).length > 0, 'the tool to take the picture', 120_000);
    const takenAt = Date.now();
    await app.driver.executeScript('return 1');
    return {
      handedMs: droppedAt - releasedAt,
      takenMs: takenAt - releasedAt,
      peakMiB: (memoryKib(app.pid, 'VmHWM') - before) / 1024,
      keptMiB: (memoryKib(app.pid, 'VmRSS') - before) / 1024,
    };
  } finally {
    await app.stop();
  }
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const cell = (values: number[]) =>
  `${Math.round(median(values))} (${Math.round(Math.min(...values))}–${Math.round(Math.max(...values))})`;

it('measures a drop of a large and a small picture', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'tollen-drop-bench-'));
  try {
    const pictures = [
      { label: '60 MiB PNG', file: join(folder, 'large photo.png'), bytes: noisePng(60 * 1024 * 1024) },
      { label: 'small PNG (40 × 30)', file: join(folder, 'small.png'), bytes: samplePng(40, 30) },
    ];
    const lines = [
      '| picture | to the page\'s event ms | to the tool taking it ms | host peak above before MiB | host keeps afterwards MiB |',
      '|---|---|---|---|---|',
    ];
    for (const { label, file, bytes } of pictures) {
      writeFileSync(file, bytes);
      const rounds: Round[] = [];
      for (let round = 0; round < ROUNDS; round++) {
        const result = await dropOnce(file);
        console.log(`${label}, round ${round + 1}: ${JSON.stringify(result)}`);
        rounds.push(result);
      }
      lines.push(
        `| ${label} (${(bytes.length / 1024 / 1024).toFixed(1)} MiB) | ${cell(rounds.map((r) => r.handedMs))} | ${cell(rounds.map((r) => r.takenMs))} | ${cell(rounds.map((r) => r.peakMiB))} | ${cell(rounds.map((r) => r.keptMiB))} |`,
      );
    }
    console.log(`\n${lines.join('\n')}\n`);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
