// The host's peak resident memory (VmHWM of the program's own process, not the web process) while the
// page sends large bodies, and how long a small call takes meanwhile. The scenarios (scenarios.js, run in
// both pages alike): three key-less 100 MiB calls; a 300 MiB call over the bridge's 256 MiB cap, with its
// size said and unsaid; one byte that says it is 256 MiB; JSON arguments holding a list of 55 million
// numbers (read and parsed, then refused by the command for its missing path); JSON arguments of 16 and
// 48 MiB of empty objects ("[{},{},…]"). Each scenario runs on a fresh start of Tollen and of the bare
// program (bare_scheme.cpp), which receives the same bodies on a custom scheme and refuses them without
// looking at them, or reads them through the engine's body stream on its main thread: the engine's own
// floor. Small calls (Tollen: the OS-information command the page asks at start; bare: a tiny post the
// program answers) go from a worker, one after the other, while each large call runs, and for 2 s on an
// idle page.
// Run with run.sh here; prints Markdown tables: the peaks above each program's idle peak in MiB, and the
// small calls' times in ms.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { above, type Measure, measureInTollen, median, mib, ms, type Outcome, SCENARIOS_SCRIPT, worst } from './tollenMeasure';

const run = promisify(execFile);
const SCENARIOS = [
  'idle',
  'raw-3x100',
  'raw-300',
  'raw-300-unsaid',
  'raw-1-saying-256m',
  'json-55m',
  'json-objects-16m',
  'json-objects-48m',
] as const;
type Scenario = (typeof SCENARIOS)[number];
const ROUNDS = Number(process.env.BRIDGE_BENCH_ROUNDS ?? 3);
const chosen = (process.env.BRIDGE_BENCH_SCENARIOS?.split(',') ?? SCENARIOS) as Scenario[];

// Runs in Tollen's page (measureInTollen): starts the scenario and keeps its outcome. The bridge says a
// raw body's size in "Tollen-Body-Length"; `raw` changes what it says on the way out, as a page could.
// The small call is the OS-information command the page asks at start, taken with its key from the
// bridge's own request.
const SEND = `
  const scenario = arguments[0];
  const saying = (length, call) => {
    const fetch = window.fetch;
    window.fetch = (address, init) => {
      const headers = new Headers(init.headers);
      if (length === null) headers.delete('Tollen-Body-Length');
      else headers.set('Tollen-Body-Length', String(length));
      return fetch(address, { ...init, headers });
    };
    try { return call(); } finally { window.fetch = fetch; }
  };
  captured(() => HostBridge('plugin:os|platform')).then((small) => bridgeScenario(scenario, {
    keyless: (bytes) => fetch('tollen-ipc://localhost/plugin%3Afs%7Cwrite_file', {
      method: 'POST', body: bytes,
      headers: { 'Content-Type': 'application/octet-stream', 'Tollen-Callback': '1', 'Tollen-Error': '2' },
    }).then(() => 'answered', () => 'failed'),
    call: (command, args) => HostBridge(command, args),
    raw: (bytes, length) => saying(length, () =>
      HostBridge('plugin:fs|write_file', bytes, { headers: { path: 'x', options: 'undefined' } })),
    small,
  })).then(done, failed);`;

const tollenRun = (scenario: Scenario) => measureInTollen(scenario, SEND, () => [scenario]);

async function bareRun(scenario: Scenario, sink: 'refuse' | 'read'): Promise<Measure> {
  const binary = process.env.BARE_SCHEME_BINARY;
  if (!binary) throw new Error('BARE_SCHEME_BINARY is not set');
  const { stdout } = await run(binary, [`--sink=${sink}`, SCENARIOS_SCRIPT, scenario], {
    timeout: 600_000,
    maxBuffer: 64 * 1024 * 1024,
  });
  const [peak, outcome] = stdout.trim().split('\n');
  return { ...(JSON.parse(outcome) as Outcome), peak: Number(peak), mainThread: [] };
}

it("measures the host's peak memory and small calls beside large ones", async () => {
  const measures: Record<string, Partial<Record<Scenario, Measure[]>>> = {};
  const record = (program: string, scenario: Scenario, measure: Measure) => {
    ((measures[program] ??= {})[scenario] ??= []).push(measure);
  };
  const scenarios: Scenario[] = chosen.includes('idle') ? chosen : ['idle', ...chosen];
  const heavy = scenarios.filter((s) => s !== 'idle');
  for (let round = 0; round < ROUNDS; round++) {
    for (const scenario of scenarios) {
      const tollen = await tollenRun(scenario);
      const small = tollen.small.length
        ? `, small calls up to ${ms(Math.max(...tollen.small))} ms, main thread up to ${ms(Math.max(...tollen.mainThread))} ms`
        : '';
      console.log(
        `round ${round + 1} ${scenario}: Tollen ${mib(tollen.peak)} MiB${small} (${tollen.ends.join('; ').slice(0, 120)})`,
      );
      record('Tollen', scenario, tollen);
      for (const sink of ['refuse', 'read'] as const) record(`bare, ${sink}`, scenario, await bareRun(scenario, sink));
    }
  }

  const memory = [
    `| program | idle peak MiB | ${heavy.map((s) => `${s} peak above idle MiB`).join(' | ')} |`,
    `|---|---|${heavy.map(() => '---|').join('')}`,
  ];
  for (const [program, byScenario] of Object.entries(measures)) {
    const idle = median((byScenario.idle ?? []).map((m) => m.peak));
    const cells = heavy.map((s) => above((byScenario[s] ?? []).map((m) => m.peak), idle));
    memory.push(`| ${program} | ${mib(idle)} | ${cells.join(' | ')} |`);
  }

  // Per scenario: the large call's time from making its body to its answer; the small calls made
  // meanwhile, their median and their longest; the longest time the program's main thread took to answer
  // the driver (Tollen only). Medians over the rounds, the worst round in brackets.
  const calls = [
    '| program | scenario | large call answered after ms | small calls | small call median ms | longest small call ms | longest main-thread answer ms |',
    '|---|---|---|---|---|---|---|',
  ];
  for (const [program, byScenario] of Object.entries(measures)) {
    for (const scenario of scenarios) {
      const rounds = (byScenario[scenario] ?? []).filter((m) => m.small.length > 0);
      if (!rounds.length) continue;
      const mainThread = rounds.every((m) => m.mainThread.length) ? worst(rounds.map((m) => m.mainThread)) : '';
      calls.push(
        `| ${program} | ${scenario} | ${scenario === 'idle' ? '' : ms(median(rounds.map((m) => m.took)))} | ` +
          `${median(rounds.map((m) => m.small.length))} | ${ms(median(rounds.map((m) => median(m.small))))} | ` +
          `${worst(rounds.map((m) => m.small))} | ${mainThread} |`,
      );
    }
  }
  console.log(`\n${memory.join('\n')}\n\n${calls.join('\n')}\n`);
});
