import { describe, expect, it } from 'vitest';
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
    const first = renders.newest();
    renders.ask(b.render);
    renders.ask(c.render);
    const saved = renders.newest();
    expect(started).toEqual(['a']);
    a.finish();
    expect(await text(await first)).toBe('a');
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
    expect(started).toEqual(['a']);
    renders.clear();
    a.finish();
    expect(await saved).toBeNull();
    expect(await renders.newest()).toBeNull();
  });

  it('runs a render only when a save wants it, and keeps its result until the settings change', async () => {
    const started: string[] = [];
    const renders = new NewestRender();
    const [a, b, c] = ['a', 'b', 'c'].map((name) => controlled(name, started));
    renders.ask(a.render);
    renders.ask(b.render);
    await settled();
    // Changes alone draw nothing at full size.
    expect(started).toEqual([]);
    const saved = renders.newest();
    expect(started).toEqual(['b']);
    b.finish();
    expect(await text(await saved)).toBe('b');
    // A second save of the same settings takes the same drawing.
    expect(await text(await renders.newest())).toBe('b');
    expect(started).toEqual(['b']);
    // A change during a save's drawing is drawn only when a save asks for it.
    renders.ask(c.render);
    const again = renders.newest();
    const [d, e] = ['d', 'e'].map((name) => controlled(name, started));
    renders.ask(d.render);
    c.finish();
    expect(await text(await again)).toBe('c');
    await settled();
    expect(started).toEqual(['b', 'c']);
    const last = renders.newest();
    renders.ask(e.render);
    expect(started).toEqual(['b', 'c', 'd']);
    d.finish();
    expect(await text(await last)).toBe('d');
  });

  it('asks for the drawing of given inputs once: a save and the view asking alike share it, other inputs replace it', async () => {
    const started: string[] = [];
    const renders = new NewestRender();
    const [a, again, b] = ['a', 'a again', 'b'].map((name) => controlled(name, started));
    const scene = {};
    renders.askFor([scene, 1], a.render);
    renders.askFor([scene, 1], again.render);
    const saved = renders.newest();
    a.finish();
    expect(await text(await saved)).toBe('a');
    expect(started).toEqual(['a']);
    // The same scene at another quality, or the same items after a clear, is another drawing.
    renders.askFor([scene, 2], b.render);
    const next = renders.newest();
    b.finish();
    expect(await text(await next)).toBe('b');
    renders.clear();
    renders.askFor([scene, 2], again.render);
    void renders.newest();
    expect(started).toEqual(['a', 'b', 'a again']);
  });
});
