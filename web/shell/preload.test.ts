import { afterEach, describe, expect, it, vi } from 'vitest';
import { FIRST_VIEW_DRAWN, loadAskedFor, preloadAfterFirstView, preloadInIdleTime, TOOLS_PRELOADED } from './preload';

/** Views that record when their preload starts; `fail` names those whose load fails. */
function views(names: string[], fail: string[] = []) {
  const started: string[] = [];
  return {
    started,
    list: names.map((name) => ({
      preload: () => {
        started.push(name);
        return fail.includes(name) ? Promise.reject(new Error(name)) : Promise.resolve();
      },
    })),
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  performance.clearMarks();
});

describe('preloadInIdleTime', () => {
  it('starts one load per idle period, in order, going on past a failed one', async () => {
    const idle: (() => void)[] = [];
    const { started, list } = views(['a', 'b', 'c'], ['b']);
    const done = preloadInIdleTime(list, (task) => idle.push(task));

    const seen: string[][] = [];
    while (seen.length < 3) {
      await settle();
      expect(idle).toHaveLength(1);
      idle.shift()!();
      await settle();
      seen.push([...started]);
    }
    await done;
    expect(seen).toEqual([['a'], ['a', 'b'], ['a', 'b', 'c']]);
  });
});

/** Views whose loads the test settles by hand; `started` records each call of `preload`. */
function heldViews(names: string[]) {
  const started: string[] = [];
  const release = new Map<string, () => void>();
  const list = Object.fromEntries(
    names.map((name) => {
      let loading: Promise<void> | undefined;
      const preload = () => {
        started.push(name);
        loading ??= new Promise<void>((resolve) => release.set(name, resolve));
        return loading;
      };
      return [name, { preload }];
    }),
  );
  return { started, list, release: (name: string) => release.get(name)!() };
}

describe('loadAskedFor', () => {
  it('loads an asked-for view at once and holds the preloading back until the frame after it is drawn', async () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
    const idle: (() => void)[] = [];
    const { started, list, release } = heldViews(['a', 'b', 'c', 'd']);
    const done = preloadInIdleTime([list.a, list.b, list.c], (task) => idle.push(task));
    await settle();
    idle.shift()!();
    await settle();
    expect(started).toEqual(['a']);

    // Asked for while a loads: started at once, two of them; the preloading waits for both.
    const asked = [loadAskedFor(list.d), loadAskedFor(list.c)];
    expect(started).toEqual(['a', 'd', 'c']);
    release('a');
    await settle();
    expect(idle).toHaveLength(0);
    release('d');
    release('c');
    await Promise.all(asked);
    await settle();
    expect(idle).toHaveLength(0);
    while (frames.length > 0) frames.shift()!(0);
    await settle();
    expect(idle).toHaveLength(1);
    expect(started).toEqual(['a', 'd', 'c']);

    // Then on in idle time; the asked-for view's load is shared, not made again.
    idle.shift()!();
    await settle();
    expect(started).toEqual(['a', 'd', 'c', 'b']);
    release('b');
    await settle();
    idle.shift()!();
    await done;
    expect(started).toEqual(['a', 'd', 'c', 'b', 'c']);
  });

  it('lets the preloading go on after an asked-for view failed to load', async () => {
    const idle: (() => void)[] = [];
    const { started, list } = views(['a', 'broken'], ['broken']);
    await expect(loadAskedFor(list[1])).rejects.toThrow('broken');
    const done = preloadInIdleTime([list[0]], (task) => idle.push(task));
    await vi.waitFor(() => expect(idle).toHaveLength(1));
    idle.shift()!();
    await done;
    expect(started).toEqual(['broken', 'a']);
  });
});

describe('preloadAfterFirstView', () => {
  it('waits for two frames after the commit, marks the drawn view, preloads, lays out each face in a step of its own, marks the end, once', async () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
    let idlePeriods = 0;
    vi.stubGlobal('requestIdleCallback', (callback: () => void) => {
      idlePeriods += 1;
      return setTimeout(callback, 0);
    });
    // Each face is laid out (its size read) while it is in the page and hidden, and gone afterwards.
    const laidOut: { face: string; hidden: boolean; connected: boolean; text: string | null; period: number }[] = [];
    vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
      laidOut.push({
        face: this.className,
        hidden: this.style.visibility === 'hidden' && this.getAttribute('aria-hidden') === 'true',
        connected: this.isConnected,
        text: this.textContent,
        period: idlePeriods,
      });
      return new DOMRect();
    });
    const { started, list } = views(['a', 'b']);

    preloadAfterFirstView(list);
    preloadAfterFirstView(list);
    frames.shift()!(0);
    expect(performance.getEntriesByName(FIRST_VIEW_DRAWN)).toHaveLength(0);
    frames.shift()!(0);
    expect(performance.getEntriesByName(FIRST_VIEW_DRAWN)).toHaveLength(1);
    expect(started).toEqual([]);

    await vi.waitFor(() => expect(performance.getEntriesByName(TOOLS_PRELOADED)).toHaveLength(1));
    expect(started).toEqual(['a', 'b']);
    expect(laidOut).toHaveLength(3 * 4 * 9);
    const faces = laidOut.map((line) => line.face);
    for (const face of ['font-serif font-bold text-6xl', 'font-mono font-normal text-sm', 'font-sans font-medium text-2xl']) {
      expect(faces).toContain(face);
    }
    expect(new Set(faces).size).toBe(laidOut.length);
    expect(laidOut.every((line) => line.hidden && line.connected && line.text?.includes('汉字'))).toBe(true);
    // One idle period per module and per face, each face after the modules.
    expect(laidOut.map((line) => line.period)).toEqual(laidOut.map((_, index) => 2 + index + 1));
    expect(idlePeriods).toBe(2 + laidOut.length);
    expect(document.body.querySelectorAll('[aria-hidden="true"]')).toHaveLength(0);
    expect(frames).toEqual([]);
  });
});
