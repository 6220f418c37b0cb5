// What the benchmarks that load the host from its page share (this folder's and photo-load/): a fresh
// start of Tollen per scenario, the scenario run in its page beside small calls from a worker
// (scenarios.js, whileSmallCalls), the peak resident memory of the program's own process (VmHWM, not the
// web process), and the figures as Markdown.
import { readFileSync } from 'node:fs';
import { launchTollen, type TollenApp, waitFor, waitForPage } from '../../web/e2e/harness/tollen';

export const SCENARIOS_SCRIPT = new URL('scenarios.js', import.meta.url).pathname;

export interface Outcome {
  ends: string[];
  took: number;
  small: number[];
}
export interface Measure extends Outcome {
  peak: number;
  // Tollen only: the times of the driver's requests that the program's main thread answers by itself.
  mainThread: number[];
}

// Page script (before a scenario's own): `captured(call)` makes the bridge call `call` makes and answers
// it as the bridge sent it, { url, init } with its key and headers, for the worker to send again and
// again; `done(outcome)` keeps a scenario's outcome in the page and says so in the address.
export const PAGE_HELPERS = `
  const done = (outcome) => {
    window.bridgeOutcome = outcome;
    location.hash = 'bridge-bench-done';
  };
  const failed = (error) => done({ ends: ['threw: ' + error], took: 0, small: [] });
  const captured = (call) => new Promise((resolve) => {
    const fetch = window.fetch;
    window.fetch = (address, init) => {
      window.fetch = fetch;
      resolve({ url: String(address), init: { method: 'POST', body: init.body, headers: Object.fromEntries(new Headers(init.headers)) } });
      return fetch(address, init);
    };
    call();
  });`;

export function peakKib(pid: number): number {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8')
    .split('\n')
    .find((l) => l.startsWith('VmHWM:'));
  return Number(line?.split(/\s+/)[1]);
}

// Starts Tollen, waits for its tools to be preloaded and runs `script` (after scenarios.js and
// PAGE_HELPERS, with `args` as its arguments; `app` is at hand to make them) in its page. While the
// scenario runs, the driver asks again and again for the page's address, which the program's main thread
// answers itself without the page: how long each answer takes is how long that thread was held. The
// address also says when the scenario has ended.
export async function measureInTollen(
  label: string,
  script: string,
  args: (app: TollenApp) => unknown[] = () => [],
): Promise<Measure> {
  const app = await launchTollen();
  try {
    const { driver } = app;
    await waitForPage(driver);
    await waitFor(
      () => driver.executeScript<boolean>("return performance.getEntriesByName('tollen:tools-preloaded').length > 0"),
      'the tools preloaded',
    );
    await driver.executeScript(readFileSync(SCENARIOS_SCRIPT, 'utf8') + PAGE_HELPERS + script, ...args(app));
    const mainThread: number[] = [];
    const deadline = Date.now() + 600_000;
    for (;;) {
      const asked = performance.now();
      const address = await driver.getCurrentUrl();
      mainThread.push(performance.now() - asked);
      if (address.endsWith('#bridge-bench-done')) break;
      if (Date.now() > deadline) throw new Error(`${label} did not end`);
    }
    const outcome = await driver.executeScript<Outcome>('return window.bridgeOutcome');
    return { ...outcome, mainThread, peak: peakKib(app.pid) };
  } finally {
    await app.stop();
  }
}

export const median = (values: number[]) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
export const mib = (kib: number) => Math.round(kib / 1024);
export const ms = (value: number) => (value < 10 ? value.toFixed(1) : String(Math.round(value)));
// The median of the rounds' longest, the worst round's in brackets.
export const worst = (rounds: number[][]) => {
  const longest = rounds.map((values) => Math.max(...values));
  return `${ms(median(longest))} (${ms(Math.max(...longest))})`;
};
// A peak above the idle peak over the rounds: their median, their range in brackets.
export const above = (peaks: number[], idle: number) => {
  const values = peaks.map((peak) => mib(peak - idle));
  return `${median(values)} (${Math.min(...values)}–${Math.max(...values)})`;
};
