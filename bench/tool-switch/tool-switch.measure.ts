/**
 * Tool-switching benchmark in the real window: for each start of the program, every tool is opened twice
 * from the overview, the first time after the page has preloaded the tools' modules in idle time, and
 * the time from the click to the drawn tool is taken inside the page. Prints the median over the starts
 * of each tool's first and second open, and of the page's own start marks.
 *
 *   bench/tool-switch/run.sh                (TOLLEN_STARTS starts, 9 by default)
 *
 * TOLLEN_NO_WAIT=1 clicks as soon as the overview is drawn instead of after the preloading (the worst
 * case: a user quicker than the idle time). TOLLEN_NO_MARKS=1 measures a build whose page sets no start
 * marks (one from before the preloading): it clicks 3 s after the page has loaded.
 *
 * A second case looks at smoothness, over the same number of starts: the frames of a sidebar group
 * folding and unfolding (a 300 ms transition), and the watermark tool's canvas following its opacity
 * slider on a 1600 × 1200 picture (time from each slider step to the new preview drawn).
 */
import { test } from 'vitest';
import { samplePng } from '../../web/e2e/harness/imageFiles';
import { launchTollen, type TollenApp, waitFor, waitForPage } from '../../web/e2e/harness/tollen';

const starts = Number(process.env.TOLLEN_STARTS ?? 5);
const waitForPreload = process.env.TOLLEN_NO_WAIT !== '1';
const withMarks = process.env.TOLLEN_NO_MARKS !== '1';

/**
 * In the page: clicks the sidebar entry named `name` and resolves with the milliseconds until the frame
 * after the one that first showed the view (its heading, no loading view) had begun, i.e. the view drawn.
 */
const OPEN_AND_TIME = `
  const [name, heading, done] = arguments;
  const entry = [...document.querySelectorAll('aside button')].find((button) => button.textContent.trim() === name);
  const loading = () => document.querySelector('main').textContent.includes('加载工具模块...');
  const shown = () => document.querySelector('h1')?.textContent === heading && !loading();
  let sawLoading = false;
  const started = performance.now();
  entry.click();
  const frame = () => requestAnimationFrame(() => {
    sawLoading ||= loading();
    if (shown()) requestAnimationFrame(() => done([performance.now() - started, sawLoading]));
    else frame();
  });
  frame();
`;
const median = (values: number[]) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

/**
 * Starts the program and waits until its page is ready for the clicks: the first view drawn and, unless
 * TOLLEN_NO_WAIT, the tools preloaded. Resolves with the page's two start marks (null where not waited for).
 */
async function startProgram(): Promise<{ app: TollenApp; drawn: number | null; preloaded: number | null }> {
  const app = await launchTollen();
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 60_000 });
  await waitForPage(driver);
  if (!withMarks) {
    await new Promise((resolve) => setTimeout(resolve, 3000));
    return { app, drawn: null, preloaded: null };
  }
  const mark = (name: string) =>
    driver.executeScript<number | null>(`return performance.getEntriesByName('${name}')[0]?.startTime ?? null`);
  const drawn = await waitFor(() => mark('tollen:first-view-drawn'), 'the first view drawn');
  const preloaded = waitForPreload ? await waitFor(() => mark('tollen:tools-preloaded'), 'the preloading') : null;
  return { app, drawn, preloaded };
}

test('tool switching', async () => {
  const first = new Map<string, number[]>();
  const second = new Map<string, number[]>();
  const marks: { drawn: number[]; preloaded: number[] } = { drawn: [], preloaded: [] };
  let tools: string[] = [];
  const loadingSeen = { first: 0, second: 0 };
  for (let start = 0; start < starts; start++) {
    const { app, drawn, preloaded } = await startProgram();
    if (drawn !== null) marks.drawn.push(drawn);
    if (preloaded !== null) marks.preloaded.push(preloaded);
    try {
      const { driver } = app;
      tools = await driver.executeScript<string[]>(
        "return [...document.querySelectorAll('aside nav .space-y-1 > button > span.flex-1')].map((s) => s.textContent)",
      );
      for (const tool of tools) {
        for (const times of [first, second]) {
          const [ms, sawLoading] = await driver.executeAsyncScript<[number, boolean]>(OPEN_AND_TIME, tool, tool);
          times.set(tool, [...(times.get(tool) ?? []), ms]);
          if (sawLoading) loadingSeen[times === first ? 'first' : 'second'] += 1;
          await driver.executeAsyncScript<number>(OPEN_AND_TIME, '首页概览', '工具概览');
        }
      }
    } finally {
      await app.stop();
    }
  }

  const rows = tools.map((tool) => {
    const a = median(first.get(tool)!);
    const b = median(second.get(tool)!);
    return `| ${tool} | ${a.toFixed(0)} | ${b.toFixed(0)} | ${(a / b).toFixed(2)} |`;
  });
  const ratios = tools.map((tool) => median(first.get(tool)!) / median(second.get(tool)!));
  console.log(
    [
      `median over ${starts} starts, click to drawn tool (ms)${waitForPreload ? '' : ', clicked right after the first view'}`,
      '| tool | first open | second open | first ÷ second |',
      '|---|---|---|---|',
      ...rows,
      `first ÷ second: highest ${Math.max(...ratios).toFixed(2)}, median ${median(ratios).toFixed(2)}`,
      `loading view seen: in ${loadingSeen.first} of ${starts * tools.length} first opens, ` +
        `${loadingSeen.second} of ${starts * tools.length} second opens`,
      withMarks
        ? `page start marks (ms after navigation start): first view drawn ${median(marks.drawn).toFixed(0)}` +
          (waitForPreload ? `, tools preloaded ${median(marks.preloaded).toFixed(0)}` : '')
        : '',
    ].join('\n'),
  );
});

/** In the page: folds the first sidebar group, then unfolds it; resolves with the frame intervals (ms). */
const FOLD_FRAMES = `
  const done = arguments[0];
  const header = document.querySelector('aside nav > div > button');
  const stamps = [];
  const frame = (until) => requestAnimationFrame((now) => {
    stamps.push(now);
    if (now < until) frame(until);
    else if (stamps.length < 200 && !header.dataset.unfolded) { header.dataset.unfolded = '1'; header.click(); frame(now + 450); }
    else done(stamps.slice(1).map((stamp, i) => stamp - stamps[i]));
  });
  header.click();
  frame(performance.now() + 450);
`;

/** In the page: steps the opacity slider `steps` times, each after the previous preview was drawn. */
const SLIDER_STEPS = `
  const [steps, done] = arguments;
  const slider = document.querySelector('input[aria-label="透明度"]');
  const preview = () => document.querySelector('img[alt="Preview"]')?.getAttribute('src');
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  const times = [];
  const step = (index) => {
    if (index === steps) return done(times);
    const before = preview();
    const started = performance.now();
    setValue.call(slider, (0.15 + index * 0.05).toFixed(2));
    slider.dispatchEvent(new Event('input', { bubbles: true }));
    const wait = () => requestAnimationFrame(() => {
      if (preview() !== before) requestAnimationFrame(() => { times.push(performance.now() - started); step(index + 1); });
      else wait();
    });
    wait();
  };
  step(0);
`;

test('smoothness', async () => {
  const folds: number[][] = [];
  const slider: number[] = [];
  for (let start = 0; start < starts; start++) {
    const { app } = await startProgram();
    try {
      const { driver } = app;
      folds.push(await driver.executeAsyncScript<number[]>(FOLD_FRAMES));
      await driver.executeAsyncScript(OPEN_AND_TIME, '图片水印', '图片水印');
      await driver.executeScript(
        `const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
         const transfer = new DataTransfer();
         transfer.items.add(new File([bytes], 'sample.png', { type: 'image/png' }));
         const input = document.querySelector('[data-testid="image-picker-input"]');
         input.files = transfer.files;
         input.dispatchEvent(new Event('change', { bubbles: true }));`,
        samplePng(1600, 1200).toString('base64'),
      );
      await waitFor(() => driver.executeScript<boolean>(`return !!document.querySelector('img[alt="Preview"]')`), 'the preview');
      slider.push(...(await driver.executeAsyncScript<number[]>(SLIDER_STEPS, 10)));
    } finally {
      await app.stop();
    }
  }
  const intervals = folds.flat();
  console.log(
    [
      `smoothness over ${starts} starts`,
      `sidebar fold and unfold: ${(intervals.length / folds.length).toFixed(0)} frames per 900 ms, frame interval ` +
        `median ${median(intervals).toFixed(1)} ms, longest ${Math.max(...intervals).toFixed(1)} ms`,
      `watermark opacity slider, step to preview drawn (1600 × 1200): median ${median(slider).toFixed(0)} ms, ` +
        `longest ${Math.max(...slider).toFixed(0)} ms`,
    ].join('\n'),
  );
});
