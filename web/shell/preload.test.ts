import { afterEach, describe, expect, it, vi } from 'vitest';
import { FIRST_VIEW_DRAWN, preloadAfterFirstView, preloadInIdleTime, TOOLS_PRELOADED } from './preload';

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

describe('preloadAfterFirstView', () => {
  it('waits for two frames after the commit, marks the drawn view, preloads and marks the end, once', async () => {
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback));
    vi.stubGlobal('requestIdleCallback', (callback: () => void) => setTimeout(callback, 0));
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
    expect(frames).toEqual([]);
  });
});
