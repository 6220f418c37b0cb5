import { describe, expect, it, vi } from 'vitest';
import { readInSlices, SLICE_BYTES } from './blobSlices';

describe('readInSlices', () => {
  it.each([
    ['empty', 0, 0],
    ['one byte', 1, 1],
    ['one slice', SLICE_BYTES, 1],
    ['a slice and a byte', SLICE_BYTES + 1, 2],
    ['two slices and a half', 2.5 * SLICE_BYTES, 3],
  ])('reads %s whole, a slice at a time', async (_, size, slices) => {
    const bytes = new Uint8Array(size).map((_, i) => (i * 7) % 251);
    const between = vi.fn(async () => undefined);
    const read = await readInSlices(new Blob([bytes]), between);
    expect(Buffer.from(read).equals(Buffer.from(bytes))).toBe(true);
    expect(between).toHaveBeenCalledTimes(slices);
  });

  it('asks for at most as many slices at once as it is told and puts each where it belongs', async () => {
    const size = 5.5 * SLICE_BYTES;
    const bytes = new Uint8Array(size).map((_, i) => (i * 13) % 251);
    const whole = new Blob([bytes]);
    let open = 0;
    let most = 0;
    // A slice answered later the earlier it starts: the reads come back out of order.
    const source = {
      size,
      slice: (start: number, end: number) => ({
        arrayBuffer: async () => {
          most = Math.max(most, ++open);
          await new Promise((resolve) => setTimeout(resolve, (size - start) / SLICE_BYTES));
          open--;
          return whole.slice(start, end).arrayBuffer();
        },
      }),
    } as unknown as Blob;
    const read = await readInSlices(source, undefined, 3);
    expect(Buffer.from(read).equals(Buffer.from(bytes))).toBe(true);
    expect(most).toBe(3);
  });
});
