import { deflateSync } from 'node:zlib';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { chunkCrc } from './crc32';
import { ADAM7_PASSES, readPng } from './pngReader';
import { encodePng } from './pngWriter';

const CHANNELS: Record<number, number> = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };

function chunk(type: string, data: Uint8Array): Buffer {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const bytes = Buffer.alloc(12 + data.length);
  bytes.writeUInt32BE(data.length, 0);
  body.copy(bytes, 4);
  bytes.writeUInt32BE(chunkCrc(body), 8 + data.length);
  return bytes;
}

/** Filters one row of bytes with `filter` (0-4) against the row above, as an encoder does. */
function filterRow(row: Uint8Array, above: Uint8Array, filter: number, bpp: number): Uint8Array {
  const out = new Uint8Array(row.length + 1);
  out[0] = filter;
  for (let x = 0; x < row.length; x++) {
    const a = x >= bpp ? row[x - bpp] : 0;
    const b = above[x];
    const c = x >= bpp ? above[x - bpp] : 0;
    const p = a + b - c;
    const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
    const predictor = [0, a, b, (a + b) >> 1, paeth][filter];
    out[x + 1] = (row[x] - predictor) & 0xff;
  }
  return out;
}

interface Picture {
  width: number;
  height: number;
  depth: number;
  colour: number;
  interlaced?: boolean;
  /** The sample of channel `c` at (x, y), at the picture's depth. */
  sample: (x: number, y: number, c: number) => number;
  extra?: Buffer[];
}

/** The PNG of `picture`, its rows filtered with each of the five filters in turn. */
function makePng(picture: Picture): Buffer {
  const { width, height, depth, colour } = picture;
  const channels = CHANNELS[colour];
  const bpp = Math.max(1, (depth * channels) >> 3);
  const lines: Uint8Array[] = [];
  let filter = 0;
  for (const [x0, y0, dx, dy] of picture.interlaced ? ADAM7_PASSES : [[0, 0, 1, 1]]) {
    const columns = width > x0 ? Math.ceil((width - x0) / dx) : 0;
    if (columns === 0) continue;
    let above = new Uint8Array(Math.ceil((columns * depth * channels) / 8));
    for (let y = y0; y < height; y += dy) {
      const row = new Uint8Array(above.length);
      for (let i = 0; i < columns * channels; i++) {
        const value = picture.sample(x0 + Math.floor(i / channels) * dx, y, i % channels);
        if (depth === 16) row.set([value >> 8, value & 0xff], i * 2);
        else if (depth === 8) row[i] = value;
        else row[(i * depth) >> 3] |= value << (8 - depth - ((i * depth) & 7));
      }
      lines.push(filterRow(row, above, filter++ % 5, bpp));
      above = row;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([depth, colour, 0, 0, picture.interlaced ? 1 : 0], 8);
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([signature, chunk('IHDR', ihdr), ...(picture.extra ?? []), chunk('IDAT', deflateSync(Buffer.concat(lines))), chunk('IEND', new Uint8Array(0))]);
}

const W = 13;
const H = 11;
const grey = (depth: number) => (x: number, y: number) => (x * 7 + y * 3) % (1 << depth);
const palette = Buffer.from([255, 0, 0, 0, 255, 0, 0, 0, 255, 250, 240, 230, 10, 20, 30]);
const wide = (x: number, y: number, c: number) => [0x7fff, 0x80ff, 0x0080, 0xff7f, 0xfe01][(x + y * 2 + c) % 5];
const eight = (x: number, y: number, c: number) => (x * 31 + y * 17 + c * 59) % 256;

/** Each case: the picture and the RGBA it must read as at (x, y). */
const CASES: [string, Picture, (x: number, y: number) => number[]][] = [
  ['grey, 1 bit', { width: W, height: H, depth: 1, colour: 0, sample: grey(1) }, (x, y) => [...Array(3).fill(grey(1)(x, y) * 255), 255]],
  ['grey, 2 bits', { width: W, height: H, depth: 2, colour: 0, sample: grey(2) }, (x, y) => [...Array(3).fill(grey(2)(x, y) * 85), 255]],
  ['grey, 4 bits', { width: W, height: H, depth: 4, colour: 0, sample: grey(4) }, (x, y) => [...Array(3).fill(grey(4)(x, y) * 17), 255]],
  ['grey, 8 bits', { width: W, height: H, depth: 8, colour: 0, sample: grey(8) }, (x, y) => [...Array(3).fill(grey(8)(x, y)), 255]],
  ['grey, 16 bits (the high byte)', { width: W, height: H, depth: 16, colour: 0, sample: wide }, (x, y) => [...Array(3).fill(wide(x, y, 0) >> 8), 255]],
  [
    'grey with a transparent grey',
    { width: W, height: H, depth: 4, colour: 0, sample: grey(4), extra: [chunk('tRNS', Buffer.from([0, 5]))] },
    (x, y) => [...Array(3).fill(grey(4)(x, y) * 17), grey(4)(x, y) === 5 ? 0 : 255],
  ],
  ['RGB, 8 bits', { width: W, height: H, depth: 8, colour: 2, sample: eight }, (x, y) => [eight(x, y, 0), eight(x, y, 1), eight(x, y, 2), 255]],
  ['RGB, 16 bits', { width: W, height: H, depth: 16, colour: 2, sample: wide }, (x, y) => [0, 1, 2].map((c) => wide(x, y, c) >> 8).concat(255)],
  [
    'RGB with a transparent colour',
    { width: W, height: H, depth: 16, colour: 2, sample: wide, extra: [chunk('tRNS', Buffer.from([0x7f, 0xff, 0x80, 0xff, 0x00, 0x80]))] },
    (x, y) => [0, 1, 2].map((c) => wide(x, y, c) >> 8).concat((x + y * 2) % 5 === 0 ? 0 : 255),
  ],
  [
    'palette, 2 bits, with transparency for some entries',
    { width: W, height: H, depth: 2, colour: 3, sample: grey(2), extra: [chunk('PLTE', palette.subarray(0, 12)), chunk('tRNS', Buffer.from([0, 128]))] },
    (x, y) => [...palette.subarray(grey(2)(x, y) * 3, grey(2)(x, y) * 3 + 3), [0, 128, 255, 255][grey(2)(x, y)]],
  ],
  [
    'palette, 8 bits',
    { width: W, height: H, depth: 8, colour: 3, sample: (x, y) => (x + y) % 5, extra: [chunk('PLTE', palette)] },
    (x, y) => [...palette.subarray(((x + y) % 5) * 3, ((x + y) % 5) * 3 + 3), 255],
  ],
  ['grey and alpha, 8 bits', { width: W, height: H, depth: 8, colour: 4, sample: eight }, (x, y) => [...Array(3).fill(eight(x, y, 0)), eight(x, y, 1)]],
  ['grey and alpha, 16 bits', { width: W, height: H, depth: 16, colour: 4, sample: wide }, (x, y) => [...Array(3).fill(wide(x, y, 0) >> 8), wide(x, y, 1) >> 8]],
  ['RGBA, 8 bits', { width: W, height: H, depth: 8, colour: 6, sample: eight }, (x, y) => [0, 1, 2, 3].map((c) => eight(x, y, c))],
  ['RGBA, 16 bits', { width: W, height: H, depth: 16, colour: 6, sample: wide }, (x, y) => [0, 1, 2, 3].map((c) => wide(x, y, c) >> 8)],
];

function expected(width: number, height: number, pixel: (x: number, y: number) => number[]): number[] {
  const all: number[] = [];
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) all.push(...pixel(x, y));
  return all;
}

describe('readPng', () => {
  it.each(CASES)('reads %s', async (_, picture, pixel) => {
    const read = await readPng(makePng(picture));
    expect(read && { width: read.width, height: read.height }).toEqual({ width: W, height: H });
    expect(Array.from(read?.pixels ?? [])).toEqual(expected(W, H, pixel));
  });

  it.each(CASES)('reads %s, interlaced', async (_, picture, pixel) => {
    const read = await readPng(makePng({ ...picture, interlaced: true }));
    expect(Array.from(read?.pixels ?? [])).toEqual(expected(W, H, pixel));
  });

  it('reads interlaced pictures smaller than a pass', async () => {
    for (const [width, height] of [
      [1, 1],
      [1, 5],
      [3, 2],
    ]) {
      const read = await readPng(makePng({ width, height, depth: 8, colour: 2, sample: eight, interlaced: true }));
      expect(Array.from(read?.pixels ?? [])).toEqual(expected(width, height, (x, y) => [eight(x, y, 0), eight(x, y, 1), eight(x, y, 2), 255]));
    }
  });

  it('reads what the PNG writer writes', async () => {
    const pixels = new Uint8ClampedArray(40 * 30 * 4).map((_, i) => (i % 4 === 3 ? (i * 7) % 256 : (i * 13) % 256));
    const read = await readPng(await encodePng(pixels, 40, 30));
    expect(read?.pixels).toEqual(pixels);
  });

  const rgb = { width: W, height: H, depth: 8, colour: 2, sample: eight };
  const gamma = (value: number) => chunk('gAMA', Buffer.from([value >>> 24, (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff]));

  it('takes the gamma of a screen and of sRGB', async () => {
    expect(await readPng(makePng({ ...rgb, extra: [gamma(45455)] }))).not.toBeNull();
    expect(await readPng(makePng({ ...rgb, extra: [chunk('sRGB', Buffer.from([0]))] }))).not.toBeNull();
  });

  // The web view's decoder draws these otherwise (corrected, turned, animated) or judges them itself.
  it.each([
    ['a gamma of its own', makePng({ ...rgb, extra: [gamma(100000)] })],
    ['a colour profile', makePng({ ...rgb, extra: [chunk('iCCP', Buffer.from('profile\0\0x'))] })],
    ['an orientation in EXIF', makePng({ ...rgb, extra: [chunk('eXIf', Buffer.from('MM\0*'))] })],
    ['an animation', makePng({ ...rgb, extra: [chunk('acTL', Buffer.alloc(8))] })],
    ['an unknown critical chunk', makePng({ ...rgb, extra: [chunk('ABCD', Buffer.alloc(2))] })],
    ['a palette picture without a palette', makePng({ ...rgb, colour: 3, sample: () => 0 })],
    ['an unknown bit depth', makePng({ ...rgb, depth: 4 })],
  ])('leaves a PNG with %s to the decoder', async (_, bytes) => {
    expect(await readPng(bytes)).toBeNull();
  });

  describe('a size its picture data cannot fill', () => {
    afterEach(() => {
      vi.unstubAllGlobals();
    });

    // Counts the inflating streams made from here on.
    function countInflating(): () => number {
      let made = 0;
      const Real = globalThis.DecompressionStream;
      vi.stubGlobal(
        'DecompressionStream',
        class extends Real {
          constructor(format: CompressionFormat) {
            super(format);
            made++;
          }
        },
      );
      return () => made;
    }

    // The picture's header and picture data as given, with valid chunks.
    function declared(width: number, height: number, depth: number, colour: number, data: Uint8Array): Buffer {
      const ihdr = Buffer.alloc(13);
      ihdr.writeUInt32BE(width, 0);
      ihdr.writeUInt32BE(height, 4);
      ihdr.set([depth, colour, 0, 0, 0], 8);
      const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
      return Buffer.concat([signature, chunk('IHDR', ihdr), chunk('IDAT', data), chunk('IEND', new Uint8Array(0))]);
    }

    it('is refused before anything is inflated or allocated for it', async () => {
      const inflating = countInflating();
      // 16384 × 16384 at 16-bit RGBA declares 2 GiB of rows; a megabyte of zeros deflates to about 1 KiB.
      const bomb = declared(16384, 16384, 16, 6, deflateSync(Buffer.alloc(1024 * 1024), { level: 9 }));
      expect(bomb.length).toBeLessThan(4096);
      expect(await readPng(bomb)).toBeNull();
      expect(inflating()).toBe(0);
    });

    it('still lets the most compressed real picture through', async () => {
      const inflating = countInflating();
      // All zeros, deflated as tightly as zlib can: close to deflate's own limit.
      const width = 1500;
      const height = 1000;
      const rows = Buffer.alloc(height * (width * 4 + 1));
      const read = await readPng(declared(width, height, 8, 6, deflateSync(rows, { level: 9 })));
      expect(inflating()).toBe(1);
      expect(read && { width: read.width, height: read.height }).toEqual({ width, height });
      expect(read?.pixels.every((value) => value === 0)).toBe(true);
    });
  });

  it('leaves damaged picture data to the decoder', async () => {
    const bytes = makePng(rgb);
    const idat = bytes.indexOf('IDAT', 8, 'latin1');
    const length = bytes.readUInt32BE(idat - 4);
    // Too little data: the stream's last bytes dropped, the chunk's length and CRC made to fit.
    const short = Buffer.concat([bytes.subarray(0, idat - 4), chunk('IDAT', bytes.subarray(idat + 4, idat + 4 + length - 30)), bytes.subarray(idat + 8 + length)]);
    expect(await readPng(short)).toBeNull();
    // A stream that cannot be inflated.
    const garbled = Buffer.concat([bytes.subarray(0, idat - 4), chunk('IDAT', Buffer.from('not a zlib stream at all')), bytes.subarray(idat + 8 + length)]);
    expect(await readPng(garbled)).toBeNull();
    // A wrong CRC.
    const wrong = Buffer.from(bytes);
    wrong[idat + 4 + length] ^= 1;
    expect(await readPng(wrong)).toBeNull();
  });
});
