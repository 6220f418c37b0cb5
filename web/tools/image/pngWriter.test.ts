import { describe, expect, it } from 'vitest';
import { decodePng } from '../../e2e/harness/png';
import { sniffImageType } from './imageSignature';
import { encodePng } from './pngWriter';

// RGBA pixels whose neighbours differ in every channel, so every predictor of the filter is exercised.
function pattern(width: number, height: number, alpha: (x: number, y: number) => number): Uint8ClampedArray {
  const pixels = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) pixels.set([(x * 37 + y * 11) % 256, (x * x + 3 * y) % 256, (200 - x * 5 + y * y) % 256, alpha(x, y)], (y * width + x) * 4);
  }
  return pixels;
}

/** The bytes of the chunks of a PNG, by type, in order. */
function chunks(png: Buffer): { type: string; length: number }[] {
  const found = [];
  for (let offset = 8; offset < png.length; ) {
    const length = png.readUInt32BE(offset);
    found.push({ type: png.toString('latin1', offset + 4, offset + 8), length });
    offset += 12 + length;
  }
  return found;
}

describe('encodePng', () => {
  it('writes an opaque picture as RGB that decodes to the same pixels', async () => {
    const pixels = pattern(37, 23, () => 255);
    const png = Buffer.from(await encodePng(pixels, 37, 23));
    expect(sniffImageType(png)).toBe('image/png');
    expect(chunks(png).map((c) => c.type)).toEqual(['IHDR', 'IDAT', 'IEND']);
    const decoded = decodePng(png);
    expect([decoded.width, decoded.height, decoded.channels]).toEqual([37, 23, 3]);
    const rgb = pixels.filter((_, i) => i % 4 !== 3);
    expect(Buffer.from(decoded.data).equals(Buffer.from(rgb))).toBe(true);
  });

  it('keeps transparency as RGBA', async () => {
    const pixels = pattern(16, 9, (x, y) => (x + y) * 13);
    const decoded = decodePng(Buffer.from(await encodePng(pixels, 16, 9)));
    expect(decoded.channels).toBe(4);
    expect(Buffer.from(decoded.data).equals(Buffer.from(pixels))).toBe(true);
  });

  it('compresses: a flat picture of a million pixels takes a few kilobytes', async () => {
    const png = await encodePng(new Uint8ClampedArray(1000 * 1000 * 4).fill(200), 1000, 1000);
    expect(png.length).toBeLessThan(10_000);
  });

  it.each([
    [0, 1, 0],
    [2, 2, 15],
  ])('refuses a size of %i × %i with %i bytes of pixels', async (width, height, length) => {
    await expect(encodePng(new Uint8ClampedArray(length), width, height)).rejects.toThrow(RangeError);
  });
});
