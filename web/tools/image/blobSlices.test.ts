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
});
