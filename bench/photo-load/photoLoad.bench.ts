// The host's photo path under hand-made files (handMadePhotos.ts), against its two targets: whatever the
// page sends, the program's own process stays within 1 GiB above its idle peak (VmHWM), and a 2-byte
// write_file is answered within 1 s while the conversions run. Each case starts Tollen afresh
// (../bridge-memory/tollenMeasure.ts), sends its convert_photo calls at once from the page through
// HostBridge with the headers the page's host module gives them (web/shell/host.ts), none naming a job, so
// that each runs to its end; meanwhile a worker writes 2 bytes to a file in the downloads folder, one call
// after the other, each timed from sending to its answer.
// Run with run.sh here; prints one line per case and round, then a Markdown table.
import { join } from 'node:path';
import { above, type Measure, measureInTollen, median, mib, ms, worst } from '../bridge-memory/tollenMeasure';
import { blankBaseline, blankPng, headerOnly, manyScans } from './handMadePhotos';

interface Case {
  // What the table calls it.
  title: string;
  photo: () => Uint8Array;
  // The headers of each call, one entry a call.
  calls: Record<string, string>[];
}

const times = (count: number, headers: Record<string, string>) => new Array<Record<string, string>>(count).fill(headers);
const SIDE = 8192;
const JPEG = { quality: '0.92' };
const WEBP = { quality: '0.92', format: 'webp' };

const CASES: Record<string, Case> = {
  idle: { title: 'nothing sent (2 s)', photo: () => new Uint8Array(), calls: [] },
  'scans-2000': {
    title: 'progressive JPEG of 2,000 scans, 4 at once',
    photo: () => manyScans(SIDE, SIDE, 2000),
    calls: times(4, JPEG),
  },
  'scans-10000': {
    title: 'the same, 10,000 scans',
    photo: () => manyScans(SIDE, SIDE, 10_000),
    calls: times(4, JPEG),
  },
  'scans-check': {
    title: 'the same, judged for damage (the page asks before it decodes one), 8 at once',
    photo: () => manyScans(SIDE, SIDE, 10_000),
    calls: times(8, { format: 'check' }),
  },
  'grey-webp': { title: 'grey JPEG, 4 WebPs at once', photo: () => blankBaseline(SIDE, SIDE), calls: times(4, WEBP) },
  'grey-bmp': { title: 'grey JPEG, 8 BMPs at once', photo: () => blankBaseline(SIDE, SIDE), calls: times(8, { format: 'bmp' }) },
  'grey-copies': {
    title: 'grey JPEG, 4 JPEGs with copies at once',
    photo: () => blankBaseline(SIDE, SIDE),
    calls: times(4, { ...JPEG, 'copy-side': '1600' }),
  },
  'grey-check': {
    title: 'grey JPEG, judged for damage, 8 at once',
    photo: () => blankBaseline(SIDE, SIDE),
    calls: times(8, { format: 'check' }),
  },
  'grey-crop': {
    title: 'grey JPEG, 8 crops of the whole to PNG at once',
    photo: () => blankBaseline(SIDE, SIDE),
    calls: times(8, { format: 'png', crop: `0,0,${SIDE},${SIDE}` }),
  },
  'header-only': { title: '156-byte JPEG, 8 at once', photo: () => headerOnly(SIDE, SIDE), calls: times(8, JPEG) },
  'wide-webp': { title: '20000 × 3000 JPEG to WebP', photo: () => headerOnly(20_000, 3000), calls: [WEBP] },
  'png-cut': {
    title: '257-byte PNG (8192 × 8192 RGBA), 8 at once',
    photo: () => blankPng(SIDE, SIDE, 8, 6, 200),
    calls: times(8, JPEG),
  },
  'png-grey-webp': {
    title: '8 KB PNG (8192 × 8192, 1-bit grey), 4 WebPs at once',
    photo: () => blankPng(SIDE, SIDE, 1, 0),
    calls: times(4, WEBP),
  },
  'png-grey-jpeg': {
    title: 'the same, 4 JPEGs at once',
    photo: () => blankPng(SIDE, SIDE, 1, 0),
    calls: times(4, JPEG),
  },
  'png-rgba-png': {
    title: '261 KB PNG (8192 × 8192 RGBA), 8 PNGs at once',
    photo: () => blankPng(SIDE, SIDE, 8, 6),
    calls: times(8, { format: 'png' }),
  },
  'png-rgba-crop': {
    title: 'the same, 8 crops of one row to PNG at once',
    photo: () => blankPng(SIDE, SIDE, 8, 6),
    calls: times(8, { format: 'png', crop: `0,0,${SIDE},1` }),
  },
  'png-rgba-bmp': {
    title: 'the same, 8 BMPs at once',
    photo: () => blankPng(SIDE, SIDE, 8, 6),
    calls: times(8, { format: 'bmp' }),
  },
};
type CaseName = keyof typeof CASES;

const ROUNDS = Number(process.env.PHOTO_BENCH_ROUNDS ?? 3);
const chosen = (process.env.PHOTO_BENCH_CASES?.split(',') ?? Object.keys(CASES)) as CaseName[];
const MEMORY_TARGET_MIB = 1024;
const WRITE_TARGET_MS = 1000;

// Runs in Tollen's page (measureInTollen): the small call is a 2-byte write_file as the page's host module
// sends one, taken with its key from the bridge's own request (the case fails unless it wrote); then every call of the case at once, the
// photo's bytes a copy each. An answer is told by what it is: bytes, a kept file, or the host's refusal.
const SEND = `
  const [photoText, calls, writePath] = arguments;
  const photo = Uint8Array.from(atob(photoText), (c) => c.charCodeAt(0));
  const told = (answer) =>
    answer instanceof ArrayBuffer ? 'answered ' + answer.byteLength + ' bytes'
    : answer && typeof answer === 'object' && 'held' in answer ? 'answered, kept (' + answer.size + ' bytes)'
    : 'answered ' + JSON.stringify(answer);
  const refused = (error) =>
    error && typeof error === 'object' && 'kind' in error ? error.kind + ': ' + error.reason : 'error: ' + String(error);
  const write = () => HostBridge('plugin:fs|write_file', new Uint8Array([1, 2]),
    { headers: { path: encodeURIComponent(writePath), options: 'undefined' } });
  // The first write, the bridge's own, must have written the file: the later ones are the same call.
  let written;
  captured(() => (written = write())).then((small) => written.then(() => small)).then((small) => whileSmallCalls(small, () => calls.length
      ? Promise.all(calls.map((headers) => HostBridge('convert_photo', photo.slice(), { headers }).then(told, refused)))
      : new Promise((resolve) => setTimeout(() => resolve([]), 2000))))
    .then(done, failed);`;

const caseRun = (name: CaseName) => {
  const { photo, calls } = CASES[name];
  const bytes = Buffer.from(photo()).toString('base64');
  return measureInTollen(name, SEND, (app) => [bytes, calls, join(app.dirs.downloads, 'write-probe.bin')]);
};

// How the calls of a round ended, alike ones counted: "4 × damaged: more than 100 scans…".
const ended = (ends: string[]) => {
  const counts = new Map<string, number>();
  for (const end of ends) counts.set(end, (counts.get(end) ?? 0) + 1);
  return [...counts].map(([end, count]) => `${count} × ${end.slice(0, 90)}`).join('; ');
};

it("measures the host's memory and a small write beside hand-made photos", async () => {
  const measures: Partial<Record<CaseName, Measure[]>> = {};
  const names: CaseName[] = chosen.includes('idle') ? chosen : ['idle', ...chosen];
  for (let round = 0; round < ROUNDS; round++) {
    for (const name of names) {
      const measure = await caseRun(name);
      (measures[name] ??= []).push(measure);
      console.log(
        `round ${round + 1} ${name}: ${mib(measure.peak)} MiB, ${measure.small.length} writes up to ` +
          `${ms(Math.max(...measure.small))} ms, main thread up to ${ms(Math.max(...measure.mainThread))} ms, ` +
          `${ms(measure.took)} ms (${ended(measure.ends) || 'no call'})`,
      );
    }
  }

  const idle = median((measures.idle ?? []).map((m) => m.peak));
  const table = [
    `Idle peak ${mib(idle)} MiB. Medians over ${ROUNDS} rounds, range or worst round in brackets.`,
    '',
    '| case | peak above idle MiB | writes | write median ms | longest write ms | longest main-thread answer ms | all answered after ms | how the calls ended | targets |',
    '|---|---|---|---|---|---|---|---|---|',
  ];
  for (const name of names) {
    const rounds = measures[name] ?? [];
    const over = rounds.some(
      (m) => mib(m.peak - idle) > MEMORY_TARGET_MIB || Math.max(...m.small) > WRITE_TARGET_MS,
    );
    table.push(
      `| ${CASES[name].title} | ${name === 'idle' ? '' : above(rounds.map((m) => m.peak), idle)} | ` +
        `${median(rounds.map((m) => m.small.length))} | ${ms(median(rounds.map((m) => median(m.small))))} | ` +
        `${worst(rounds.map((m) => m.small))} | ${worst(rounds.map((m) => m.mainThread))} | ` +
        `${name === 'idle' ? '' : ms(median(rounds.map((m) => m.took)))} | ${ended(rounds.at(-1)?.ends ?? [])} | ` +
        `${over ? 'missed' : 'met'} |`,
    );
  }
  console.log(`\n${table.join('\n')}\n`);
});
