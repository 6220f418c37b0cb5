/**
 * Start-up after the first view: the page marks the moment its first view is drawn, then fetches the
 * tools' modules and lays out its type faces in idle time, so that opening a tool never waits for either.
 * A tool chosen before its module has come is fetched at once, and the idle work waits until it is drawn.
 */

/** Performance marks a benchmark reads through the page's automation; users see nothing of them. */
export const FIRST_VIEW_DRAWN = 'tollen:first-view-drawn';
export const TOOLS_PRELOADED = 'tollen:tools-preloaded';
/** For a tool chosen before its module had come: the module loaded, then the tool's view committed. */
export const CHOSEN_TOOL_LOADED = 'tollen:chosen-tool-loaded';
export const CHOSEN_TOOL_COMMITTED = 'tollen:chosen-tool-committed';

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

/** Something the page can load ahead of its first use. */
export interface Preloadable {
  preload(): Promise<void>;
}

/** Settles once every view asked for so far is loaded (or failed) and the frame after that is drawn. */
let askedForDrawn: Promise<void> = Promise.resolve();

/**
 * Starts loading `view` at once, for a view the user has asked for, and holds the idle preloading back
 * until it is loaded and the frame after is drawn, so that no other module is fetched or run in its way.
 * Resolves (or rejects) with the load.
 */
export function loadAskedFor(view: Preloadable): Promise<void> {
  const loading = view.preload();
  const drawn = loading.then(
    () => new Promise<void>((resolve) => afterNextFrame(resolve)),
    () => undefined,
  );
  askedForDrawn = Promise.all([askedForDrawn, drawn]).then(
    () => undefined,
    () => undefined,
  );
  return loading;
}

/**
 * Loads the views' modules one after the other, each started in an idle period of its own and after any
 * view asked for meanwhile (`loadAskedFor`), so that input, drawing and the asked-for view keep going
 * between them. A module that fails to load is left to load on first display.
 */
export async function preloadInIdleTime(views: readonly Preloadable[], schedule: IdleScheduler = whenIdle): Promise<void> {
  for (const view of views) {
    // An idle period that began after every view asked for so far was drawn.
    for (let waited; waited !== askedForDrawn; ) {
      waited = askedForDrawn;
      await waited;
      await new Promise<void>((resolve) => schedule(resolve));
    }
    await view.preload().catch(() => undefined);
  }
}

// The families, weights and sizes the tools' text comes in (Tailwind's classes).
const TYPE_FAMILIES = ['font-sans', 'font-serif', 'font-mono'];
const TYPE_WEIGHTS = ['font-normal', 'font-medium', 'font-semibold', 'font-bold'];
const TYPE_SIZES = ['text-xs', 'text-sm', 'text-base', 'text-lg', 'text-xl', 'text-2xl', 'text-3xl', 'text-4xl', 'text-6xl'];
const TYPE_SAMPLE = '汉字 Aa 0123456789';

/**
 * The type faces as steps for `preloadInIdleTime`, one per family, weight and size: each lays out a line
 * of Chinese, Latin and digits in that face and size, hidden, and removes it again. The engine loads a
 * face and prepares a size the first time text is laid out in them, which made a tool whose text was the
 * first in its faces open twice as slowly the first time as the second. A face in all its sizes took up
 * to 400 ms on a loaded machine; one size at a time keeps each step short.
 */
export function typeFaceSteps(): Preloadable[] {
  return TYPE_FAMILIES.flatMap((family) =>
    TYPE_WEIGHTS.flatMap((weight) =>
      TYPE_SIZES.map((size) => ({
        preload: () => {
          layOutTypeFace(`${family} ${weight} ${size}`);
          return Promise.resolve();
        },
      })),
    ),
  );
}

/** Lays out the sample line in the face of `classes`, hidden, reading its size so that layout runs now. */
function layOutTypeFace(classes: string): void {
  const line = document.createElement('span');
  line.setAttribute('aria-hidden', 'true');
  line.className = classes;
  line.style.cssText = 'position: fixed; left: 0; top: 0; visibility: hidden; pointer-events: none';
  line.textContent = TYPE_SAMPLE;
  document.body.append(line);
  line.getBoundingClientRect();
  line.remove();
}

let started = false;

/**
 * After the first view is drawn: marks it, then preloads `views` and lays out the type faces, each in idle
 * time. Only the first call counts.
 */
export function preloadAfterFirstView(views: readonly Preloadable[]): void {
  if (started) return;
  started = true;
  afterNextFrame(() => {
    performance.mark(FIRST_VIEW_DRAWN);
    void preloadInIdleTime([...views, ...typeFaceSteps()]).then(() => performance.mark(TOOLS_PRELOADED));
  });
}
