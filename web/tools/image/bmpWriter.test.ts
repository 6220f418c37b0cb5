import { describe, expect, it } from 'vitest';
import { encodeBmp } from './bmpWriter';
import { sniffImageType } from './imageSignature';

// A 2 × 2 picture: top row red and half-transparent blue, bottom row fully transparent and opaque
// white. Rows are 6 bytes of colour padded to 8, written bottom-up, each pixel as blue, green, red.
const pixels = new Uint8ClampedArray([
  255, 0, 0, 255, /**/ 0, 0, 255, 128,
  10, 20, 30, 0, /**/ 255, 255, 255, 255,
]);

describe('encodeBmp', () => {
  it('writes the headers and the padded bottom-up rows on white', () => {
    const bytes = encodeBmp(pixels, 2, 2);
    const view = new DataView(bytes.buffer);
    expect(bytes.length).toBe(14 + 40 + 2 * 8);
    expect([...bytes.slice(0, 2)]).toEqual([0x42, 0x4d]);
    expect(view.getUint32(2, true)).toBe(bytes.length);
    expect(view.getUint32(10, true)).toBe(54);
    expect(view.getUint32(14, true)).toBe(40);
    expect([view.getInt32(18, true), view.getInt32(22, true)]).toEqual([2, 2]);
    expect([view.getUint16(26, true), view.getUint16(28, true), view.getUint32(30, true)]).toEqual([1, 24, 0]);
    expect(view.getUint32(34, true)).toBe(16);
    // Bottom row first: transparent → white, then white; then the top row: red, blue at 128/255 on white.
    expect([...bytes.slice(54, 62)]).toEqual([255, 255, 255, 255, 255, 255, 0, 0]);
    expect([...bytes.slice(62, 70)]).toEqual([0, 0, 255, 255, 127, 127, 0, 0]);
    expect(sniffImageType(bytes)).toBe('image/bmp');
  });

  it.each([
    [1, 1, 4],
    [3, 1, 12],
    [4, 2, 12],
  ])('pads a %i px wide row to whole words (%i rows)', (width, height, rowSize) => {
    const bytes = encodeBmp(new Uint8ClampedArray(width * height * 4).fill(255), width, height);
    expect(bytes.length).toBe(54 + rowSize * height);
  });

  it.each([
    [0, 1, 0],
    [1, 1, 3],
    [1.5, 2, 12],
  ])('refuses a size of %s × %s with %i bytes of pixels', (width, height, length) => {
    expect(() => encodeBmp(new Uint8ClampedArray(length), width, height)).toThrow(RangeError);
  });
});

describe('sniffImageType', () => {
  const bytes = (...values: number[]) => new Uint8Array(values);
  const text = (value: string) => new TextEncoder().encode(value);
  it.each([
    ['JPEG', bytes(0xff, 0xd8, 0xff, 0xe0), 'image/jpeg'],
    ['PNG', bytes(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0), 'image/png'],
    ['WebP', text('RIFF\x10\x00\x00\x00WEBPVP8 '), 'image/webp'],
    ['BMP', text('BM\x46\x00'), 'image/bmp'],
    ['a RIFF that is no WebP', text('RIFF\x10\x00\x00\x00WAVEfmt '), null],
    ['a cut PNG signature', bytes(0x89, 0x50, 0x4e), null],
    ['GIF', text('GIF89a'), null],
    ['nothing', bytes(), null],
  ])('%s', (_name, head, type) => {
    expect(sniffImageType(head)).toBe(type);
  });
});
