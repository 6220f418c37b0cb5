import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { encodeCanvas, encodeFile, isOutputType, readCanvasPixels, stopWorkers } from './encodeImage';

// A canvas whose pixel at (x, y) holds x % 256, y % 256, (x + y) % 256, 255, and that records each read.
function fakeCanvas(width: number, height: number) {
  const reads: [number, number, number, number][] = [];
  const context = {
    getImageData(x: number, y: number, w: number, h: number) {
      reads.push([x, y, w, h]);
      const data = new Uint8ClampedArray(w * h * 4);
      for (let row = 0; row < h; row++) {
        for (let column = 0; column < w; column++) {
          data.set([(x + column) % 256, (y + row) % 256, (x + column + y + row) % 256, 255], (row * w + column) * 4);
        }
      }
      return { data, width: w, height: h };
    },
  };
  return { canvas: { width, height, getContext: () => context } as unknown as HTMLCanvasElement, reads };
}

describe('readCanvasPixels', () => {
  it.each([
    [3, 2, 1],
    [1024, 1030, 2],
    [2048, 1100, 3],
  ])('reads a %i × %i canvas whole in %i band(s) of at most a million pixels', async (width, height, bands) => {
    const { canvas, reads } = fakeCanvas(width, height);
    const pixels = await readCanvasPixels(canvas);
    expect(reads).toHaveLength(bands);
    expect(reads.every(([, , w, h]) => w * h <= 1 << 20)).toBe(true);
    expect(reads.reduce((rows, [, , , h]) => rows + h, 0)).toBe(height);
    expect(pixels.length).toBe(width * height * 4);
    for (const [x, y] of [[0, 0], [width - 1, height - 1], [Math.floor(width / 2), height - 1], [1, Math.min(262, height - 1)]]) {
      const at = (y * width + x) * 4;
      expect([...pixels.slice(at, at + 4)]).toEqual([x % 256, y % 256, (x + y) % 256, 255]);
    }
  });
});

describe('encodeCanvas', () => {
  it.each(['image/gif', 'image/avif', '', 'image/jpg'])('gives no data for %j, a type it does not write', async (type) => {
    expect(isOutputType(type)).toBe(false);
    expect(await encodeCanvas(fakeCanvas(2, 2).canvas, type)).toBeNull();
  });

  it.each(['image/jpeg', 'image/png', 'image/webp', 'image/bmp'])('gives no data for an empty canvas as %s', async (type) => {
    expect(isOutputType(type)).toBe(true);
    expect(await encodeCanvas(fakeCanvas(0, 5).canvas, type)).toBeNull();
  });

  // The canvas's own JPEG encoder writes transparent pixels black: white goes behind them first. PNG
  // keeps its transparency.
  it.each([
    ['image/jpeg', [0xff, 0xd8, 0xff], ['save', 'transform 1,0,0,1,0,0', 'fill #ffffff destination-over 0,0,5,4', 'restore', 'encode image/jpeg']],
    ['image/png', [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], ['encode image/png']],
  ])('paints white behind a canvas written as %s only where the format has no transparency', async (type, head, steps) => {
    const done: string[] = [];
    const context = {
      canvas: { width: 5, height: 4 },
      fillStyle: '',
      globalCompositeOperation: 'source-over',
      globalAlpha: 1,
      save: () => done.push('save'),
      restore: () => done.push('restore'),
      setTransform: (...matrix: number[]) => done.push(`transform ${matrix.join(',')}`),
      fillRect(...rect: number[]) {
        done.push(`fill ${this.fillStyle} ${this.globalCompositeOperation} ${rect.join(',')}`);
      },
    };
    const canvas = {
      width: 5,
      height: 4,
      getContext: () => context,
      toBlob(callback: (blob: Blob) => void, encoded: string) {
        done.push(`encode ${encoded}`);
        callback(new Blob([new Uint8Array(head)], { type: encoded }));
      },
    } as unknown as HTMLCanvasElement;
    expect(await encodeCanvas(canvas, type, 0.9)).not.toBeNull();
    expect(done).toEqual(steps);
  });
});

// The encoder's worker stood in for: the requests it is sent, and what it answers.
class StandInWorker {
  static started: StandInWorker[] = [];
  requests: Record<string, unknown>[] = [];
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: unknown = null;
  constructor() {
    StandInWorker.started.push(this);
  }
  postMessage(request: Record<string, unknown>) {
    this.requests.push(request);
  }
  answer(data: unknown) {
    this.onmessage?.({ data });
  }
  terminate() {}
}

describe('encodeFile', () => {
  const jpegHead = [0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1];
  const jpegBytes = () => new Uint8Array([...jpegHead, 1, 2, 3, 0xff, 0xd9]).buffer;

  beforeEach(() => {
    stopWorkers();
    StandInWorker.started = [];
    vi.stubGlobal('Worker', StandInWorker);
  });
  afterEach(() => {
    stopWorkers();
    vi.unstubAllGlobals();
  });

  // The copy of the picture the worker decoded comes ahead of the result, for the request that asked for
  // it only; without a taker the worker is not asked for one.
  it.each([
    ['with a taker', true, 800],
    ['without one', false, undefined],
  ])('asks the worker for the original copy %s and hands over only its own request\'s', async (_, asked, originalSide) => {
    const shown: Blob[] = [];
    const encoded = encodeFile(new Blob([jpegBytes()], { type: 'image/jpeg' }), 'image/jpeg', 0.8, 800, asked ? (copy) => shown.push(copy) : undefined);
    await vi.waitFor(() => expect(StandInWorker.started[0]?.requests).toHaveLength(1));
    const [worker] = StandInWorker.started;
    const request = worker.requests[0];
    expect(request).toMatchObject({ kind: 'file', type: 'image/jpeg', quality: 0.8, previewSide: 800 });
    expect(request.originalSide).toBe(originalSide);
    const id = request.id as number;
    worker.answer({ id: id + 1, original: new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]).buffer });
    expect(shown).toHaveLength(0);
    worker.answer({ id, original: new Uint8Array(jpegHead).buffer });
    expect(shown.map((copy) => [copy.type, copy.size])).toEqual(asked ? [['image/jpeg', 16]] : []);
    worker.answer({ id, bytes: jpegBytes(), preview: new Uint8Array(jpegHead).buffer });
    const result = await encoded;
    expect(result?.blob.type).toBe('image/jpeg');
    expect(result?.preview?.size).toBe(16);
    // A copy that came after the reply is no longer anyone's.
    worker.answer({ id, original: new Uint8Array(jpegHead).buffer });
    expect(shown).toHaveLength(asked ? 1 : 0);
  });
});
