import { describe, expect, it, vi } from 'vitest';
import { NewestRender } from './useSceneResult';

/** A render that finishes when told to, recording that it started. */
function controlled(name: string, started: string[]) {
  let finish!: (blob: Blob | null) => void;
  const done = new Promise<Blob | null>((resolve) => {
    finish = resolve;
  });
  return {
    render: () => {
      started.push(name);
      return done;
    },
    finish: () => finish(new Blob([name])),
  };
}

const text = (blob: Blob | null) => blob?.text() ?? null;
const settled = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('NewestRender', () => {
  it('runs one render at a time and, after it, only the newest asked for meanwhile', async () => {
    const started: string[] = [];
    const renders = new NewestRender();
    const [a, b, c] = ['a', 'b', 'c'].map((name) => controlled(name, started));
    renders.ask(a.render);
    renders.ask(b.render);
    renders.ask(c.render);
    const saved = renders.newest();
    expect(started).toEqual(['a']);
    a.finish();
    await settled();
    expect(started).toEqual(['a', 'c']);
    c.finish();
    // What is saved is the drawing of the newest settings, not the one that was under way.
    expect(await text(await saved)).toBe('c');
    expect(await text(await renders.newest())).toBe('c');
  });

  it('gives null to a save waiting when the scene is dropped, and keeps nothing of it', async () => {
    const started: string[] = [];
    const renders = new NewestRender();
    const a = controlled('a', started);
    renders.ask(a.render);
    const saved = renders.newest();
    renders.clear();
    a.finish();
    expect(await saved).toBeNull();
    expect(await renders.newest()).toBeNull();
  });

  it('starts a render asked for with a delay once no other is asked for during it, or at once for a save', async () => {
    vi.useFakeTimers();
    try {
      const started: string[] = [];
      const renders = new NewestRender();
      const [a, b, c] = ['a', 'b', 'c'].map((name) => controlled(name, started));
      renders.ask(a.render, 500);
      vi.advanceTimersByTime(400);
      renders.ask(b.render, 500);
      vi.advanceTimersByTime(400);
      expect(started).toEqual([]);
      vi.advanceTimersByTime(100);
      expect(started).toEqual(['b']);
      b.finish();
      renders.ask(c.render, 500);
      const saved = renders.newest();
      await vi.advanceTimersByTimeAsync(0);
      expect(started).toEqual(['b', 'c']);
      c.finish();
      expect(await text(await saved)).toBe('c');
    } finally {
      vi.useRealTimers();
    }
  });
});
