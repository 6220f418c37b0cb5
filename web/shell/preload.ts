/**
 * Start-up after the first view: the page marks the moment its first view is drawn, then fetches the
 * tools' modules in idle time, so that opening a tool never waits for its module.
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

let started = false;

/** After the first view is drawn: marks it, then preloads `views` in idle time. Only the first call counts. */
export function preloadAfterFirstView(views: readonly { preload(): Promise<void> }[]): void {
  if (started) return;
  started = true;
  afterNextFrame(() => {
    performance.mark(FIRST_VIEW_DRAWN);
    void preloadInIdleTime(views).then(() => performance.mark(TOOLS_PRELOADED));
  });
}
