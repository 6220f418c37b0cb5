// Large texts in the text tools, measured in the real program under Xvfb through WebKitGTK's WebDriver.
// For each tool and text size, on a fresh start of the program: the time from a change of the whole text
// to the frame that shows its result, the time from a typed letter to the frame that shows it (letters
// one second apart, letters 100 ms apart, and letters at the start of the text), the time the page's own
// scripts spend on a letter, and the web process's peak resident memory. Run with run.sh here; prints a
// Markdown table.
import { readdirSync, readFileSync } from 'node:fs';
import type { WebDriver } from '../../web/node_modules/selenium-webdriver';
import { launchTollen, waitFor, waitForPage } from '../../web/e2e/harness/tollen';
import { MAKE_TEXT, TIME_CHANGE, TYPE_LETTERS, WAIT_IDLE } from './pageProbes';

interface ToolUnderTest {
  id: string;
  /** Text that shows once the tool is on screen. */
  marker: string;
  /** Function body run in the page: does the view show the result of `window.__benchText` + suffix? */
  settled: string;
  /** A press whose conversion is timed as well (the letter-case tool converts only on a press). */
  press?: { caption: string; settled: string };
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

async function measure(tool: ToolUnderTest, units: number): Promise<string[]> {
  const app = await launchTollen();
  try {
    const { driver } = app;
    await driver.manage().setTimeouts({ script: 300_000 });
    await waitForPage(driver);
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

    const web = webProcessOf(app.pid);
    const peak = web === undefined ? NaN : memoryKiB(web, 'VmHWM');
    return [
      ms(first),
      ms(median(later)),
      pressTime,
      ms(median(alone.map((letter) => letter.latency))),
      `${ms(median(latencies))} / ${ms(Math.max(...latencies))}`,
      ms(median(atStart.map((letter) => letter.latency))),
      ms(Math.max(...scripts)),
      `${Math.round(peak / 1024)}`,
    ];
  } finally {
    await app.stop();
  }
}

describe('text tools with large texts', () => {
  it('measures each tool at each size', async () => {
    const rows: string[] = [
      '| tool | text | first change ms | later change ms (median) | convert press ms | a letter alone to its frame ms (median) | letters every 100 ms to frame ms (median / max) | a letter at the start to its frame ms (median) | page scripts at once per letter ms (max) | web process peak MiB |',
      '|---|---|---|---|---|---|---|---|---|---|',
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
