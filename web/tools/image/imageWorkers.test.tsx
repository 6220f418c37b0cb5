import { render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { holdPicture, useImageWorkers } from './encodeImage';

describe('the workers of the image tools', () => {
  /** A worker that never answers, recording what it was sent and whether it was ended. */
  class SilentWorker {
    static started: SilentWorker[] = [];
    posted: unknown[] = [];
    terminated = false;
    onmessage: unknown = null;
    onerror: unknown = null;
    constructor() {
      SilentWorker.started.push(this);
    }
    postMessage(message: unknown) {
      this.posted.push(message);
    }
    terminate() {
      this.terminated = true;
    }
  }

  beforeEach(() => {
    SilentWorker.started = [];
    vi.stubGlobal('Worker', SilentWorker);
  });
  afterEach(() => vi.unstubAllGlobals());

  function Tool() {
    useImageWorkers();
    return null;
  }

  it('end when the last tool using them closes, failing what waited, and start afresh for the next', async () => {
    const first = render(<Tool />);
    const second = render(<Tool />);
    const held = holdPicture(new Blob(['a picture']), 100);
    await vi.waitFor(() => expect(SilentWorker.started).toHaveLength(1));
    const [worker] = SilentWorker.started;
    expect(worker.posted).toEqual([expect.objectContaining({ kind: 'hold' })]);
    first.unmount();
    // Another tool still uses it.
    expect(worker.terminated).toBe(false);
    second.unmount();
    expect(worker.terminated).toBe(true);
    await expect(held).rejects.toThrow();

    render(<Tool />);
    void holdPicture(new Blob(['another']), 100).catch(() => undefined);
    await vi.waitFor(() => expect(SilentWorker.started).toHaveLength(2));
    // The new worker is given nothing the closed tools held.
    expect(SilentWorker.started[1].posted).toEqual([expect.objectContaining({ kind: 'hold', pictureId: expect.any(Number) })]);
  });
});
