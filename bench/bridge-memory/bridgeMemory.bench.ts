// The host's peak resident memory (VmHWM of the program's own process, not the web process) while the
// page sends large bodies that the host refuses: three key-less 100 MiB calls, one 300 MiB call over the
// bridge's 256 MiB cap, and a call whose JSON arguments hold a list of 55 million numbers (read and
// parsed, then refused by the command for its missing path). Each scenario runs on a fresh start of
// Tollen and of the bare program (bare_scheme.cpp), which receives the same bodies on a custom scheme and
// refuses them without looking at them, or reads them through the engine's body stream: the engine's own
// floor. The page builds each body and sends it once the previous call has ended. Run with run.sh here;
// prints a Markdown table of the peaks above each program's idle peak, in MiB.
import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { promisify } from 'node:util';
import { launchTollen, waitForPage } from '../../web/e2e/harness/tollen';

const run = promisify(execFile);
const SCENARIOS = ['idle', 'raw-3x100', 'raw-300', 'json-55m'] as const;
type Scenario = (typeof SCENARIOS)[number];
const ROUNDS = Number(process.env.BRIDGE_BENCH_ROUNDS ?? 3);
const chosen = (process.env.BRIDGE_BENCH_SCENARIOS?.split(',') ?? SCENARIOS) as Scenario[];

// Runs in Tollen's page, as executeAsyncScript; the last argument is the driver's callback. Bodies are
// made as the bare program's page makes them.
const SEND = `
  const done = arguments[arguments.length - 1];
  const MiB = 1024 * 1024;
  const raw = (size) => { const bytes = new Uint8Array(size); for (let i = 0; i < size; i += 4096) bytes[i] = i & 255; return bytes; };
  const keyless = (body) => fetch('tollen-ipc://localhost/plugin%3Afs%7Cwrite_file', {
    method: 'POST', body, headers: { 'Content-Type': 'application/octet-stream', 'Tollen-Callback': '1', 'Tollen-Error': '2' },
  }).then(() => 'answered', () => 'failed');
  const scenarios = {
    'idle': async () => [],
    'raw-3x100': async () => { const ends = []; for (let i = 0; i < 3; i++) ends.push(await keyless(raw(100 * MiB))); return ends; },
    'raw-300': async () => [await HostBridge('plugin:fs|write_file', raw(300 * MiB), { headers: { path: 'x', options: 'undefined' } }).then(String, String)],
    'json-55m': async () => {
      const numbers = new Array(55_000_000);
      for (let i = 0; i < numbers.length; i++) numbers[i] = (i * 7919) & 255;
      return [await HostBridge('plugin:fs|write_file', { data: numbers }).then(String, String)];
    },
  };
  scenarios[arguments[0]]().then(done, (error) => done(['threw: ' + error]));`;

function peakKib(pid: number): number {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmHWM:'));
  return Number(line?.split(/\s+/)[1]);
}

async function tollenPeak(scenario: Scenario): Promise<{ peak: number; ends: string[] }> {
  const app = await launchTollen();
  try {
    await waitForPage(app.driver);
    await app.driver.manage().setTimeouts({ script: 600_000 });
    const ends = await app.driver.executeAsyncScript<string[]>(SEND, scenario);
    return { peak: peakKib(app.pid), ends };
  } finally {
    await app.stop();
  }
}

async function barePeak(scenario: Scenario, sink: 'refuse' | 'read'): Promise<number> {
  const binary = process.env.BARE_SCHEME_BINARY;
  if (!binary) throw new Error('BARE_SCHEME_BINARY is not set');
  const { stdout } = await run(binary, [`--sink=${sink}`, scenario], { timeout: 600_000 });
  return Number(stdout.trim());
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mib = (kib: number) => Math.round(kib / 1024);

it('measures the host\'s peak memory for refused bodies', async () => {
  const peaks: Record<string, Record<string, number[]>> = {};
  const record = (program: string, scenario: string, kib: number) => {
    ((peaks[program] ??= {})[scenario] ??= []).push(kib);
  };
  const scenarios: Scenario[] = chosen.includes('idle') ? chosen : ['idle', ...chosen];
  for (let round = 0; round < ROUNDS; round++) {
    for (const scenario of scenarios) {
      const tollen = await tollenPeak(scenario);
      console.log(`round ${round + 1} ${scenario}: Tollen ${mib(tollen.peak)} MiB (${tollen.ends.join('; ').slice(0, 120)})`);
      record('Tollen', scenario, tollen.peak);
      for (const sink of ['refuse', 'read'] as const) record(`bare, ${sink}`, scenario, await barePeak(scenario, sink));
    }
  }
  const lines = [
    '| program | idle peak MiB | ' + scenarios.filter((s) => s !== 'idle').map((s) => `${s} peak above idle MiB`).join(' | ') + ' |',
    '|---|---|' + scenarios.filter((s) => s !== 'idle').map(() => '---|').join(''),
  ];
  for (const [program, byScenario] of Object.entries(peaks)) {
    const idle = median(byScenario.idle);
    const cells = scenarios.filter((s) => s !== 'idle').map((s) => {
      const values = byScenario[s].map((kib) => mib(kib - idle));
      return `${mib(median(byScenario[s]) - idle)} (${Math.min(...values)}–${Math.max(...values)})`;
    });
    lines.push(`| ${program} | ${mib(idle)} | ${cells.join(' | ')} |`);
  }
  console.log(`\n${lines.join('\n')}\n`);
});
