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
  it('waits for two frames after the commit, marks the drawn view, preloads, lays out the faces and marks the end, once', async () => {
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

    // After the modules, a hidden sample of the faces stays for one drawn frame.
    await vi.waitFor(() => expect(frames).toHaveLength(1));
    expect(started).toEqual(['a', 'b']);
    const sample = document.body.lastElementChild as HTMLElement;
    expect(sample.getAttribute('aria-hidden')).toBe('true');
    expect(sample.style.visibility).toBe('hidden');
    const faces = [...sample.children].map((line) => line.className);
    for (const face of ['font-serif font-bold text-6xl', 'font-mono font-normal text-sm', 'font-sans font-medium text-2xl']) {
      expect(faces).toContain(face);
    }
    expect(sample.textContent).toMatch(/汉字/);
    expect(performance.getEntriesByName(TOOLS_PRELOADED)).toHaveLength(0);

    frames.shift()!(0);
    frames.shift()!(0);
    await vi.waitFor(() => expect(performance.getEntriesByName(TOOLS_PRELOADED)).toHaveLength(1));
    expect(sample.isConnected).toBe(false);
    expect(frames).toEqual([]);
  });
});
