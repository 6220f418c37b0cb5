/**
 * Start-up after the first view: the page marks the moment its first view is drawn, then fetches the
 * tools' modules and lays out its type faces in idle time, so that opening a tool never waits for either.
 */

/** Performance marks a benchmark reads through the page's automation; users see nothing of them. */
export const FIRST_VIEW_DRAWN = 'tollen:first-view-drawn';
export const TOOLS_PRELOADED = 'tollen:tools-preloaded';

/** Runs `then` once the frame holding what was just committed has been drawn (two animation frames on). */
export function afterNextFrame(then: () => void): void {
  requestAnimationFrame(() => requestAnimationFrame(() => then()));
}

export type IdleScheduler = (task: () => void) => void;

/** The browser's idle callback (at the latest after a second), or the next task where there is none. */
export const whenIdle: IdleScheduler = (task) => {
  if (typeof window.requestIdleCallback === 'function') window.requestIdleCallback(() => task(), { timeout: 1000 });
  else window.setTimeout(task, 0);
};

/**
 * Loads the views' modules one after the other, each started in an idle period of its own, so that input
 * and drawing keep going between them. A module that fails to load is left to load on first display.
 */
export async function preloadInIdleTime(
  views: readonly { preload(): Promise<void> }[],
  schedule: IdleScheduler = whenIdle,
): Promise<void> {
  for (const view of views) {
    await new Promise<void>((resolve) => schedule(resolve));
    await view.preload().catch(() => undefined);
  }
}

// The families, weights and sizes the tools' text comes in (Tailwind's classes).
const TYPE_FAMILIES = ['font-sans', 'font-serif', 'font-mono'];
const TYPE_WEIGHTS = ['font-normal', 'font-medium', 'font-semibold', 'font-bold'];
const TYPE_SIZES = ['text-xs', 'text-sm', 'text-base', 'text-lg', 'text-xl', 'text-2xl', 'text-3xl', 'text-4xl', 'text-6xl'];
const TYPE_SAMPLE = '汉字 Aa 0123456789';

/**
 * Lays out a line of Chinese, Latin and digits in every family, weight and size of `TYPE_FAMILIES`,
 * `TYPE_WEIGHTS` and `TYPE_SIZES`, hidden, and removes it once that frame is drawn. The engine loads a
 * face and prepares its sizes the first time text is laid out in them, which made a tool whose text
 * was the first in its faces open twice as slowly the first time as the second.
 */
export function layOutTypeFaces(): Promise<void> {
  const sample = document.createElement('div');
  sample.setAttribute('aria-hidden', 'true');
  sample.style.cssText = 'position: fixed; left: 0; top: 0; visibility: hidden; pointer-events: none';
  for (const family of TYPE_FAMILIES) {
    for (const weight of TYPE_WEIGHTS) {
      for (const size of TYPE_SIZES) {
        const line = document.createElement('span');
        line.className = `${family} ${weight} ${size}`;
        line.textContent = TYPE_SAMPLE;
        sample.append(line);
      }
    }
  }
  document.body.append(sample);
  return new Promise((resolve) =>
    afterNextFrame(() => {
      sample.remove();
      resolve();
    }),
  );
}

let started = false;

/**
 * After the first view is drawn: marks it, then preloads `views` and lays out the type faces, each in idle
 * time. Only the first call counts.
 */
export function preloadAfterFirstView(views: readonly { preload(): Promise<void> }[]): void {
  if (started) return;
  started = true;
  afterNextFrame(() => {
    performance.mark(FIRST_VIEW_DRAWN);
    void preloadInIdleTime([...views, { preload: layOutTypeFaces }]).then(() => performance.mark(TOOLS_PRELOADED));
  });
}
