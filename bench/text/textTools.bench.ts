// Large texts in the text tools, measured in the real program under Xvfb through WebKitGTK's WebDriver.
// For each tool and text size, on a fresh start of the program: the time from a change of the whole text
// to the frame that shows its result, the time from a typed letter to the frame that shows it (letters
// one second apart, letters 100 ms apart, and letters at the start of the text), typed twice: through the
// engine's insert-text command, timed in the page, and as real key presses through the X server, timed to
// the window's picture (type_keys.cpp); the time the page's own scripts spend on a letter, the web
// process's peak resident memory, and last a paste of the text with a real ctrl+v into the view shown
// afresh. Run with run.sh here; prints a Markdown table.
import { execFile } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { promisify } from 'node:util';
import type { WebDriver } from 'selenium-webdriver';
import { ownClipboard } from '../../web/e2e/harness/clipboard';
import { launchTollen, makeDirs, type TollenApp, waitFor, waitForPage } from '../../web/e2e/harness/tollen';
import { AWAIT_REAL_KEYS, MAKE_TEXT, TIME_CHANGE, TYPE_LETTERS, WAIT_IDLE } from './pageProbes';

const run = promisify(execFile);

interface ToolUnderTest {
  id: string;
  /** Text that shows once the tool is on screen. */
  marker: string;
  /** Function body run in the page: does the view show the result of `window.__benchText` + suffix? */
  settled: string;
  /** A press whose conversion is timed as well (the letter-case tool converts only on a press). */
  press?: { caption: string; settled: string };
  /** Whether the view shows the result of a paste of `window.__benchText`, when `settled` cannot tell. */
  pasted?: string;
}

// `window.__benchSuffix` is the suffix of the change being timed; its characters are not Chinese, so the
// pinyin result ends with them, one item each.
const TOOLS: ToolUnderTest[] = [
  {
    // The engine's own floor: a text area with no page script on it, in the statistics tool's place, size
    // and type, placed over the overview page.
    id: 'bare-textarea',
    marker: '首页概览',
    settled: `return document.querySelector('textarea').value.length === window.__benchText.length + window.__benchSuffix.length;`,
  },
  {
    id: 'word-count',
    marker: '字数统计',
    settled: `const label = [...document.querySelectorAll('div')].find((d) => d.textContent === '总字符数');
      return label?.nextElementSibling?.textContent === String(window.__benchText.length + window.__benchSuffix.length);`,
  },
  {
    id: 'text-pinyin',
    marker: '汉字转拼音',
    settled: `const shown = document.querySelector('[data-testid="pinyin-result"]').textContent;
      return shown.endsWith(' ' + window.__benchSuffix.split('').join(' '));`,
    // The pinyin of a text is longer than the text.
    pasted: `return !document.querySelector('[role="status"]') &&
      document.querySelector('[data-testid="pinyin-result"]').textContent.length > window.__benchText.length;`,
  },
  {
    id: 'text-case',
    marker: '字母大小写转换',
    settled: `return document.querySelector('textarea').value.length === window.__benchText.length + window.__benchSuffix.length;`,
    press: {
      caption: '全部大写',
      settled: `return document.querySelectorAll('textarea')[1].value.length >= window.__benchText.length;`,
    },
  },
  {
    id: 'clipboard-tool',
    marker: '剪贴板',
    settled: `const save = [...document.querySelectorAll('button')].find((b) => b.textContent.includes('保存记录'));
      return document.querySelector('textarea').value.length === window.__benchText.length + window.__benchSuffix.length && !save.disabled;`,
  },
];

const SIZES = [
  { label: '10 KB', units: 10_000 },
  { label: '100 KB', units: 100_000 },
  { label: '1 MB', units: 1_000_000 },
  { label: '5 MB', units: 5_000_000 },
];
const CHANGES = 3;
const LETTERS = 10;

/** A typed letter as the page timed it (see TYPE_LETTERS). */
interface TypedLetter {
  latency: number;
  script: number;
}

const only = (process.env.TEXT_BENCH_TOOLS ?? '').split(',').filter(Boolean);
const onlySizes = (process.env.TEXT_BENCH_SIZES ?? '').split(',').filter(Boolean);
// The window's size, "800x600" (the program's own start size) unless TEXT_BENCH_WINDOW names another.
const [windowWidth, windowHeight] = (process.env.TEXT_BENCH_WINDOW ?? '800x600').split('x').map(Number);
const typist = process.env.TEXT_BENCH_TYPIST ?? join(dirname(process.env.TOLLEN_BINARY ?? ''), 'bench/text/type_keys');

function webProcessOf(programPid: number): number | undefined {
  const children = (pid: number) =>
    readdirSync('/proc')
      .filter((entry) => /^\d+$/.test(entry))
      .filter((entry) => {
        try {
          const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
          return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid;
        } catch {
          return false;
        }
      })
      .map(Number);
  const queue = [programPid];
  while (queue.length > 0) {
    const pid = queue.shift()!;
    for (const child of children(pid)) {
      try {
        if (readFileSync(`/proc/${child}/comm`, 'utf8').startsWith('WebKitWebProces')) return child;
      } catch {
        // Ended meanwhile.
      }
      queue.push(child);
    }
  }
  return undefined;
}

function memoryKiB(pid: number, field: 'VmHWM' | 'VmRSS'): number {
  const match = new RegExp(`${field}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return match ? Number(match[1]) : NaN;
}

const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor((sorted.length - 1) / 2)]!;
};
const ms = (value: number) => (value < 0 ? 'timeout' : `${Math.round(value)}`);

async function timeChange(driver: WebDriver, tool: ToolUnderTest, suffix: string): Promise<number> {
  await driver.executeScript(`window.__benchSuffix = ${JSON.stringify(suffix)};`);
  return driver.executeAsyncScript<number>(TIME_CHANGE, suffix, tool.settled);
}

/**
 * Types \`count\` letters as real key presses, one every \`gap\` ms, at the end of the first text area (or
 * at its start): for each, the milliseconds from its key press to the first change of the window's
 * picture after the page took it in, or -1 when no change followed.
 */
async function typeRealKeys(app: TollenApp, count: number, gap: number, where: 'end' | 'start'): Promise<number[]> {
  await app.driver.executeScript(AWAIT_REAL_KEYS, where);
  await app.driver.executeAsyncScript(WAIT_IDLE);
  const { stdout } = await run(typist, [String(app.pid), String(count), String(gap), '60000']);
  const { presses, changes } = JSON.parse(stdout) as { presses: number[]; changes: number[] };
  const inputs = await waitFor(async () => {
    const times = await app.driver.executeScript<number[]>('return window.__inputTimes;');
    return times.length === count ? times : undefined;
  }, 'the typed letters to reach the page');
  return presses.map((pressed, letter) => {
    const shown = changes.find((changed) => changed >= inputs[letter]);
    return shown === undefined ? -1 : shown - pressed;
  });
}

/**
 * Pastes \`window.__benchText\` into the first text area, empty, with a real ctrl+v: the milliseconds from
 * the key press to the window's first answer (a change of its picture), to the first picture after the
 * text went into the field (its input event), and to the first picture after the view showed its result.
 */
async function timePaste(app: TollenApp, tool: ToolUnderTest): Promise<string> {
  const { driver } = app;
  const owner = await ownClipboard(await driver.executeScript<string>('return window.__benchText;'));
  try {
    await driver.executeScript(AWAIT_REAL_KEYS, 'end');
    await driver.executeAsyncScript(WAIT_IDLE);
    await driver.executeScript(
      `window.__benchSuffix = '';
       const shown = new Function(arguments[0]);
       window.__resultShownAt = undefined;
       const check = () => {
         if (shown()) window.__resultShownAt = performance.timeOrigin + performance.now();
         else requestAnimationFrame(check);
       };
       requestAnimationFrame(check);`,
      tool.pasted ?? tool.settled,
    );
    const { stdout } = await run(typist, [String(app.pid), '1', '0', '600000', 'ctrl+v']);
    const { presses, changes } = JSON.parse(stdout) as { presses: number[]; changes: number[] };
    const [taken, resultShown] = await waitFor(async () => {
      const [times, shownAt] = await driver.executeScript<[number[], number | null]>(
        'return [window.__inputTimes, window.__resultShownAt ?? null];',
      );
      return times.length > 0 && shownAt !== null ? [times[0]!, shownAt] : undefined;
    }, 'the pasted text and its result in the page');
    const pasted = await driver.executeScript<boolean>(
      'return document.querySelector("textarea").value.length === window.__benchText.length;',
    );
    if (!pasted) throw new Error('the field does not hold the pasted text');
    const pressed = presses[0];
    const shownAfter = (time: number) => changes.find((changed) => changed >= time);
    return [changes[0], shownAfter(taken), shownAfter(resultShown)]
      .map((changed) => (changed === undefined ? 'none' : ms(changed - pressed)))
      .join(' / ');
  } finally {
    owner.kill();
  }
}

/** A program whose caret does not blink, so that a change of the window's picture is the page's own. */
async function launchForTyping(): Promise<TollenApp> {
  const dirs = makeDirs();
  mkdirSync(join(dirs.config, 'gtk-3.0'), { recursive: true });
  writeFileSync(join(dirs.config, 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-cursor-blink=false\n');
  return launchTollen({ dirs });
}

async function measure(tool: ToolUnderTest, units: number): Promise<string[]> {
  const app = await launchForTyping();
  try {
    const { driver } = app;
    await driver.manage().setTimeouts({ script: 300_000 });
    await waitForPage(driver);
    await driver.manage().window().setRect({ width: windowWidth, height: windowHeight });
    await waitFor(
      () => driver.executeScript<boolean>(`return innerWidth === ${windowWidth} && innerHeight === ${windowHeight};`),
      `the window at ${windowWidth} × ${windowHeight}`,
    );
    if (tool.id === 'bare-textarea') {
      // The statistics tool's text area as this window lays it out: the engine's cost of a typed letter
      // grows with the number of lines the text wraps into, so the width must be the same.
      await driver.get('tollen://localhost/index.html?tool=word-count');
      const place = await waitFor(
        () =>
          driver.executeScript<{ className: string; left: number; top: number; width: number; height: number } | null>(
            `const area = document.querySelector('textarea');
             if (!area) return null;
             const { left, top, width, height } = area.getBoundingClientRect();
             return { className: area.className, left, top, width, height };`,
          ),
        'the statistics tool',
      );
      await driver.get('tollen://localhost/index.html');
      await waitForPage(driver);
      await driver.executeScript(
        `const [place] = arguments;
         const area = document.createElement('textarea');
         area.className = place.className;
         area.style.cssText = 'position: fixed; z-index: 50; margin: 0; box-sizing: border-box';
         for (const edge of ['left', 'top', 'width', 'height']) area.style[edge] = place[edge] + 'px';
         document.body.append(area);`,
        place,
      );
    } else {
      await driver.get(`tollen://localhost/index.html?tool=${tool.id}`);
    }
    await waitFor(
      () =>
        driver.executeScript<boolean>(
          `return document.body.innerText.includes(${JSON.stringify(tool.marker)}) && !!document.querySelector('textarea')`,
        ),
      tool.id,
    );
    await driver.executeScript(MAKE_TEXT, units);

    // The first change puts the whole text in; the later ones change its end, as typing there would.
    const first = await timeChange(driver, tool, '#0#');
    await driver.executeAsyncScript(WAIT_IDLE);
    const later: number[] = [];
    for (let change = 1; change <= CHANGES; change += 1) {
      later.push(await timeChange(driver, tool, `#${change}#`));
      await driver.executeAsyncScript(WAIT_IDLE);
    }

    let pressTime = '';
    if (tool.press) {
      await driver.executeScript(`window.__benchSuffix = '';`);
      pressTime = ms(
        await driver.executeAsyncScript<number>(
          `const done = arguments[arguments.length - 1];
           const settled = new Function(arguments[1]);
           const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === arguments[0]);
           const start = performance.now();
           button.click();
           const check = () => settled() ? requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0))
             : requestAnimationFrame(check);
           requestAnimationFrame(check);`,
          tool.press.caption,
          tool.press.settled,
        ),
      );
      await driver.executeAsyncScript(WAIT_IDLE);
    }

    // Letters typed at the end of the text one second apart, each on its own, and then one every
    // 100 ms, as a quick typist types, where a letter that takes longer delays the next.
    const alone = await driver.executeAsyncScript<TypedLetter[]>(TYPE_LETTERS, 5, 1000);
    await driver.executeAsyncScript(WAIT_IDLE);
    const quick = await driver.executeAsyncScript<TypedLetter[]>(TYPE_LETTERS, LETTERS, 100);
    await driver.executeAsyncScript(WAIT_IDLE);
    // Letters at the start of the text, where the engine lays out everything after them, each typed a
    // second after the previous one was drawn.
    const atStart = await driver.executeAsyncScript<TypedLetter[]>(TYPE_LETTERS, 3, 1000, 'start', true);
    await driver.executeAsyncScript(WAIT_IDLE);
    const latencies = quick.map((letter) => letter.latency);
    const scripts = [...alone, ...quick, ...atStart].map((letter) => letter.script);

    // The same letters as real key presses, timed to the window's picture.
    const realAlone: number[] = [];
    for (let letter = 0; letter < 5; letter += 1) realAlone.push(...(await typeRealKeys(app, 1, 0, 'end')));
    await driver.executeAsyncScript(WAIT_IDLE);
    const realQuick = await typeRealKeys(app, LETTERS, 100, 'end');
    await driver.executeAsyncScript(WAIT_IDLE);
    const realAtStart: number[] = [];
    for (let letter = 0; letter < 3; letter += 1) realAtStart.push(...(await typeRealKeys(app, 1, 0, 'start')));
    await driver.executeAsyncScript(WAIT_IDLE);

    const web = webProcessOf(app.pid);
    const peak = web === undefined ? NaN : memoryKiB(web, 'VmHWM');

    // Last, on an empty field of a view shown afresh (so that no earlier conversion helps it): the text
    // pasted with a real ctrl+v.
    if (tool.id === 'bare-textarea') {
      await driver.executeScript(`document.querySelector('textarea').value = '';`);
    } else {
      await driver.get(`tollen://localhost/index.html?tool=${tool.id}`);
      await waitFor(() => driver.executeScript<boolean>('return !!document.querySelector("textarea");'), tool.id);
      await driver.executeScript(MAKE_TEXT, units);
    }
    const pasteTimes = await timePaste(app, tool);
    return [
      ms(first),
      ms(median(later)),
      pressTime,
      `${ms(median(alone.map((letter) => letter.latency)))} / ${ms(median(realAlone))}`,
      `${ms(median(latencies))} / ${ms(Math.max(...latencies))}`,
      `${ms(median(realQuick))} / ${ms(Math.max(...realQuick))}`,
      `${ms(median(atStart.map((letter) => letter.latency)))} / ${ms(median(realAtStart))}`,
      ms(Math.max(...scripts)),
      pasteTimes,
      `${Math.round(peak / 1024)}`,
    ];
  } finally {
    await app.stop();
  }
}

describe('text tools with large texts', () => {
  it('measures each tool at each size', async () => {
    const rows: string[] = [
      `Window ${windowWidth} × ${windowHeight}. Letters: insert-text command to the page's frame / real key press to the window's picture.`,
      '',
      '| tool | text | first change ms | later change ms (median) | convert press ms | a letter alone ms (median, insert-text / real key) | letters every 100 ms, insert-text ms (median / max) | letters every 100 ms, real keys ms (median / max) | a letter at the start ms (median, insert-text / real key) | page scripts at once per letter ms (max) | paste with ctrl+v: the window answers / the text shown / the result shown ms | web process peak MiB (before the paste) |',
      '|---|---|---|---|---|---|---|---|---|---|---|---|',
    ];
    for (const tool of TOOLS) {
      if (only.length > 0 && !only.includes(tool.id)) continue;
      for (const size of SIZES) {
        if (onlySizes.length > 0 && !onlySizes.includes(String(size.units))) continue;
        const cells = await measure(tool, size.units);
        const row = `| ${tool.id} | ${size.label} | ${cells.join(' | ')} |`;
        console.log(row);
        rows.push(row);
      }
    }
    console.log(rows.join('\n'));
  });
});
