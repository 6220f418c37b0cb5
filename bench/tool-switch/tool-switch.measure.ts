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
 * TOLLEN_TOOLS names the tools to open, by their sidebar names separated by commas (all by default), for
 * a change that concerns a few of them.
 *
 * TOLLEN_FIRST_CLICK=1 gives every tool a start of its own and clicks it in the first frame after the
 * sidebar entry has been drawn, while the idle preloading is under way; then back to the overview and
 * the second open. Beside the times it prints, per tool and start, where the first open went: when after
 * the page's start the click came, when its module was loaded and its view committed (the page's marks),
 * when the tool was first seen in a frame (the rest is layout and drawing) and the longest frame interval
 * until it was drawn; and the medians of those steps over all first opens.
 *
 * A second case looks at smoothness, over the same number of starts: the frames of a sidebar group
 * folding and unfolding (a 300 ms transition), and the watermark tool's canvas following its opacity
 * slider on a 1600 × 1200 picture (time from each slider step to the new preview drawn).
 */
import { test } from 'vitest';
import { samplePng } from '../../web/e2e/harness/imageFiles';
import { launchTollen, type TollenApp, waitFor, waitForPage } from '../../web/e2e/harness/tollen';

const starts = Number(process.env.TOLLEN_STARTS ?? 5);
const firstClick = process.env.TOLLEN_FIRST_CLICK === '1';
const waitForPreload = process.env.TOLLEN_NO_WAIT !== '1' && !firstClick;
const withMarks = process.env.TOLLEN_NO_MARKS !== '1';
const chosenTools = process.env.TOLLEN_TOOLS?.split(',').map((name) => name.trim());

/** Where a first open went, as seen inside the page (see TOLLEN_FIRST_CLICK). */
interface OpenProfile {
  /** The click, in ms after the page's navigation start. */
  clickAt: number;
  /** From the click to the first frame that found the tool in the page (its module loaded, its view made), ms. */
  inPageMs: number;
  /** The longest interval between two frames from the click to the tool drawn, in ms. */
  longestFrameMs: number;
  /** From the click to the page's marks of a chosen tool's module loaded and its view committed, ms (null: none). */
  loadedMs: number | null;
  committedMs: number | null;
}

/**
 * In the page: clicks the sidebar entry named `name` and resolves with the milliseconds until the frame
 * after the one that first showed the view (its heading, no loading view) had begun, i.e. the view drawn,
 * whether the loading view showed meanwhile and an `OpenProfile`. With `whenDrawn`, waits for the entry
 * to be drawn first (one frame after it is in the page) and clicks it in the next frame.
 */
const OPEN_AND_TIME = `
  const [name, heading, whenDrawn, done] = arguments;
  const findEntry = () => [...document.querySelectorAll('aside button')].find((button) => button.textContent.trim() === name);
  const loading = () => document.querySelector('main').textContent.includes('加载工具模块...');
  const shown = () => document.querySelector('h1')?.textContent === heading && !loading();
  const open = (entry) => {
    let sawLoading = false;
    let longestFrameMs = 0;
    const started = performance.now();
    let last = started;
    entry.click();
    const frame = () => requestAnimationFrame(() => {
      const now = performance.now();
      longestFrameMs = Math.max(longestFrameMs, now - last);
      last = now;
      sawLoading ||= loading();
      if (!shown()) return frame();
      requestAnimationFrame(() => {
        const ended = performance.now();
        longestFrameMs = Math.max(longestFrameMs, ended - now);
        const after = (mark) => {
          const entry = performance.getEntriesByName(mark).find((e) => e.startTime >= started);
          return entry ? entry.startTime - started : null;
        };
        const loadedMs = after('tollen:chosen-tool-loaded');
        const committedMs = after('tollen:chosen-tool-committed');
        done([ended - started, sawLoading, { clickAt: started, inPageMs: now - started, longestFrameMs, loadedMs, committedMs }]);
      });
    });
    frame();
  };
  const waitForEntry = () => requestAnimationFrame(() => {
    const entry = findEntry();
    if (entry) requestAnimationFrame(() => open(entry));
    else waitForEntry();
  });
  if (whenDrawn) waitForEntry();
  else open(findEntry());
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

const TOOL_NAMES = "return [...document.querySelectorAll('aside nav .space-y-1 > button > span.flex-1')].map((s) => s.textContent)";

/** The sidebar's tools in its order, those of TOLLEN_TOOLS only where it is set. */
async function toolsToOpen(app: TollenApp): Promise<string[]> {
  const names = await app.driver.executeScript<string[]>(TOOL_NAMES);
  if (!chosenTools) return names;
  const unknown = chosenTools.filter((name) => !names.includes(name));
  if (unknown.length) throw new Error(`TOLLEN_TOOLS names no tool of the sidebar: ${unknown.join(', ')}`);
  return names.filter((name) => chosenTools.includes(name));
}

type Open = [number, boolean, OpenProfile];

/** Opens `tool`, back to the overview, opens it again, back: the first and the second open. */
async function openTwice(app: TollenApp, tool: string, firstWhenDrawn: boolean): Promise<[Open, Open]> {
  const opens: Open[] = [];
  for (const whenDrawn of [firstWhenDrawn, false]) {
    opens.push(await app.driver.executeAsyncScript<Open>(OPEN_AND_TIME, tool, tool, whenDrawn));
    await app.driver.executeAsyncScript(OPEN_AND_TIME, '首页概览', '工具概览', false);
  }
  return [opens[0], opens[1]];
}

/** Starts the program and resolves once its page is ours (TOLLEN_FIRST_CLICK: the page waits for the rest). */
async function startBare(): Promise<TollenApp> {
  const app = await launchTollen();
  await app.driver.manage().setTimeouts({ script: 60_000 });
  await waitFor(() => app.driver.executeScript<boolean>('return location.protocol === "tollen:"'), 'the page');
  return app;
}

/** How a first open went: the click after the start, the tool in the page, the longest frame (ms). */
const describeProfile = (p: OpenProfile) =>
  `click at ${p.clickAt.toFixed(0)}, module loaded ${p.loadedMs?.toFixed(0) ?? '-'}, view committed ` +
  `${p.committedMs?.toFixed(0) ?? '-'}, in the page ${p.inPageMs.toFixed(0)}, longest frame ${p.longestFrameMs.toFixed(0)}`;

/** The medians of the first opens' steps, each in ms after the click (marks missing in a start left out). */
function describeSteps(profiles: OpenProfile[], drawn: number[]): string {
  const of = (values: (number | null)[]) => {
    const present = values.filter((value): value is number => value !== null);
    return present.length ? median(present).toFixed(0) : '-';
  };
  return (
    `first opens, median ms after the click: module loaded ${of(profiles.map((p) => p.loadedMs))}, ` +
    `view committed ${of(profiles.map((p) => p.committedMs))}, seen in a frame ${of(profiles.map((p) => p.inPageMs))}, ` +
    `drawn ${of(drawn)}; longest frame ${of(profiles.map((p) => p.longestFrameMs))}`
  );
}

test('tool switching', async () => {
  const first = new Map<string, number[]>();
  const second = new Map<string, number[]>();
  const profiles = new Map<string, OpenProfile[]>();
  const marks: { drawn: number[]; preloaded: number[] } = { drawn: [], preloaded: [] };
  let tools: string[] = [];
  const loadingSeen = { first: 0, second: 0 };
  const record = (tool: string, [a, b]: [Open, Open]) => {
    first.set(tool, [...(first.get(tool) ?? []), a[0]]);
    second.set(tool, [...(second.get(tool) ?? []), b[0]]);
    profiles.set(tool, [...(profiles.get(tool) ?? []), a[2]]);
    if (a[1]) loadingSeen.first += 1;
    if (b[1]) loadingSeen.second += 1;
  };
  if (firstClick) {
    const { app } = await startProgram();
    tools = await toolsToOpen(app).finally(() => app.stop());
    for (let start = 0; start < starts; start++) {
      for (const tool of tools) {
        const app = await startBare();
        try {
          record(tool, await openTwice(app, tool, true));
        } finally {
          await app.stop();
        }
      }
    }
  } else {
    for (let start = 0; start < starts; start++) {
      const { app, drawn, preloaded } = await startProgram();
      if (drawn !== null) marks.drawn.push(drawn);
      if (preloaded !== null) marks.preloaded.push(preloaded);
      try {
        tools = await toolsToOpen(app);
        for (const tool of tools) record(tool, await openTwice(app, tool, false));
      } finally {
        await app.stop();
      }
    }
  }

  const rows = tools.map((tool) => {
    const a = median(first.get(tool)!);
    const b = median(second.get(tool)!);
    return `| ${tool} | ${a.toFixed(0)} | ${b.toFixed(0)} | ${(a / b).toFixed(2)} |`;
  });
  const ratios = tools.map((tool) => median(first.get(tool)!) / median(second.get(tool)!));
  const how = firstClick
    ? ', each tool in a start of its own, clicked in the frame after the sidebar was drawn'
    : waitForPreload
      ? ''
      : ', clicked right after the first view';
  console.log(
    [
      `median over ${starts} starts, click to drawn tool (ms)${how}`,
      '| tool | first open | second open | first ÷ second |',
      '|---|---|---|---|',
      ...rows,
      `first ÷ second: highest ${Math.max(...ratios).toFixed(2)}, median ${median(ratios).toFixed(2)}, ` +
        `${ratios.filter((ratio) => ratio > 2).length} of ${tools.length} over 2`,
      `loading view seen: in ${loadingSeen.first} of ${starts * tools.length} first opens, ` +
        `${loadingSeen.second} of ${starts * tools.length} second opens`,
      withMarks && !firstClick
        ? `page start marks (ms after navigation start): first view drawn ${median(marks.drawn).toFixed(0)}` +
          (waitForPreload ? `, tools preloaded ${median(marks.preloaded).toFixed(0)}` : '')
        : '',
      ...(firstClick
        ? [describeSteps([...profiles.values()].flat(), [...first.values()].flat()), 'first opens, each start (the click in ms after the start, the rest in ms after the click):', ...tools.flatMap((tool) => profiles.get(tool)!.map((p) => `${tool}: ${describeProfile(p)}`))]
        : []),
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
      await driver.executeAsyncScript(OPEN_AND_TIME, '图片水印', '图片水印', false);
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
