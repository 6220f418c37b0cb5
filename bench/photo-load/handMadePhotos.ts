// The hand-made photos of the photo load benchmark. The JPEGs are written byte by byte: grey (one
// component), every coefficient zero, a quantisation table of ones, and Huffman tables of one or two short
// codes, so that a file that declares 8192 × 8192 (67 million pixels, the most the host converts) takes a
// few hundred bytes to a megabyte and a half.
//   blankBaseline(8192, 8192)     a whole baseline photo: each block's DC difference 0 and its end at once,
//                                 two bits a block (256 KiB for 8192 × 8192)
//   manyScans(8192, 8192, 2000)   a progressive photo: a DC scan of one bit a block, then AC scans that end
//                                 every block at once in a few runs of ends of block, each after its table: about
//                                 95 bytes each
//   headerOnly(8192, 8192)        a baseline header and 16 bytes of data (156 bytes): cut short
// The PNGs (blankPng) are blank pictures deflated as far as zlib goes, whole or cut to a few hundred bytes.
import { deflateSync } from 'node:zlib';

const marker = (code: number, payload: number[]) => [0xff, code, (payload.length + 2) >> 8, (payload.length + 2) & 255, ...payload];

const SOI = [0xff, 0xd8];
const EOI = [0xff, 0xd9];
// Table 0, 8-bit, every step 1.
const DQT = marker(0xdb, [0x00, ...new Array<number>(64).fill(1)]);

// The start of frame: `code` 0xc0 baseline or 0xc2 progressive, one component (1, 1 × 1, table 0).
const frame = (code: number, width: number, height: number) =>
  marker(code, [8, height >> 8, height & 255, width >> 8, width & 255, 1, 1, 0x11, 0]);

// A Huffman table (`tableClass` 0 DC, 1 AC; table 0) of `symbols` coded by length: `lengths[i]` symbols
// of length i + 1.
const huffman = (tableClass: number, lengths: number[], symbols: number[]) => {
  const counts = new Array<number>(16).fill(0);
  lengths.forEach((count, index) => (counts[index] = count));
  return marker(0xc4, [tableClass << 4, ...counts, ...symbols]);
};

// A scan of the one component: spectral selection `start` to `end`, successive approximation 0.
const scanHeader = (start: number, end: number) => marker(0xda, [1, 1, 0x00, start, end, 0]);

// Entropy-coded bits, most significant first, a 0xff byte followed by a stuffed zero, the last byte filled
// with ones.
class Bits {
  private readonly bytes: number[] = [];
  private byte = 0;
  private filled = 0;

  put(value: number, count: number): void {
    for (let bit = count - 1; bit >= 0; bit--) {
      this.byte = (this.byte << 1) | ((value >> bit) & 1);
      if (++this.filled === 8) this.flush();
    }
  }

  // Whole zero bytes, the same as `put(0, 8)` `count` times.
  zeros(count: number): void {
    if (this.filled) throw new Error('zeros only at a byte boundary');
    for (let i = 0; i < count; i++) this.bytes.push(0);
  }

  end(): number[] {
    if (this.filled) this.put(0xff, 8 - this.filled);
    return this.bytes;
  }

  private flush(): void {
    this.bytes.push(this.byte);
    if (this.byte === 0xff) this.bytes.push(0);
    this.byte = 0;
    this.filled = 0;
  }
}

const blocks = (width: number, height: number) => Math.ceil(width / 8) * Math.ceil(height / 8);

// `count` zero bits, the last byte filled with ones.
function zeroBits(count: number): number[] {
  const bits = new Bits();
  bits.zeros(Math.floor(count / 8));
  bits.put(0, count % 8);
  return bits.end();
}

// A baseline grey photo of `width` × `height` whose one scan's data is `data`. DC: "0" is a difference of
// 0; AC: "0" is the end of the block.
const baseline = (width: number, height: number, data: number[]) =>
  Uint8Array.from([
    ...SOI,
    ...DQT,
    ...frame(0xc0, width, height),
    ...huffman(0, [1], [0x00]),
    ...huffman(1, [1], [0x00]),
    ...scanHeader(0, 63),
    ...data,
    ...EOI,
  ]);

/** A baseline grey photo of `width` × `height`, every pixel mid-grey: two bits a block. */
export const blankBaseline = (width: number, height: number) => baseline(width, height, zeroBits(2 * blocks(width, height)));

/** A baseline grey header of `width` × `height` with 16 bytes of data, then the end: 156 bytes. */
export const headerOnly = (width: number, height: number) => baseline(width, height, new Array<number>(16).fill(0));

/**
 * A progressive grey photo of `width` × `height` in `scans` scans: the DC scan, then AC scans of one
 * coefficient each (1 to 63 in turn, again and again, each a first scan at full precision), every block
 * ending at once, each scan after its AC table.
 */
export function manyScans(width: number, height: number, scans: number): Uint8Array {
  const count = blocks(width, height);
  // An AC scan: runs of ends of block (the symbol n << 4: 2^n blocks and the number in n bits more). "0" is
  // the longest, 2^14 and 14 bits of ones, 32,767 blocks; "10" the one run of the rest.
  const longest = (1 << 15) - 1;
  const rest = count % longest;
  const restBits = rest ? Math.floor(Math.log2(rest)) : 0;
  const ac = new Bits();
  for (let run = 0; run < Math.floor(count / longest); run++) ac.put(0b0_11111111111111, 15);
  if (rest) {
    ac.put(0b10, 2);
    ac.put(rest - (1 << restBits), restBits);
  }
  const acData = ac.end();
  const acTable = rest ? huffman(1, [1, 1], [0xe0, restBits << 4]) : huffman(1, [1], [0xe0]);
  const parts: number[][] = [SOI, DQT, frame(0xc2, width, height), huffman(0, [1], [0x00]), scanHeader(0, 0), zeroBits(count)];
  for (let scan = 1; scan < scans; scan++) {
    const coefficient = 1 + ((scan - 1) % 63);
    parts.push(acTable, scanHeader(coefficient, coefficient), acData);
  }
  parts.push(EOI);
  return Uint8Array.from(parts.flat());
}

// The PNG chunks' CRC-32 (ISO 3309), of the chunk's type and data.
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes: Uint8Array) => {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
const u32 = (value: number) => [value >>> 24, (value >>> 16) & 255, (value >>> 8) & 255, value & 255];

function chunk(type: string, data: Uint8Array): number[] {
  const typed = Uint8Array.from([...Buffer.from(type, 'latin1'), ...data]);
  return [...u32(data.length), ...typed, ...u32(crc32(typed))];
}

/**
 * A PNG of `width` × `height`, `depth` bits a sample of colour type `colour` (0 grey, 2 RGB, 6 RGBA), every
 * sample zero, its rows unfiltered and deflated as far as zlib goes (about 1,000 to 1): 8192 × 8192 in
 * one bit of grey takes 8 KB, in 16-bit RGBA half a megabyte. With `dataBytes`, only that many bytes of
 * the deflated data are kept: a file of a few hundred bytes that declares the same picture.
 */
export function blankPng(width: number, height: number, depth: number, colour: 0 | 2 | 6, dataBytes?: number): Uint8Array {
  const channels = { 0: 1, 2: 3, 6: 4 }[colour];
  const rowBytes = 1 + Math.ceil((width * channels * depth) / 8);
  const deflated = deflateSync(new Uint8Array(rowBytes * height), { level: 9 });
  const header = Uint8Array.from([...u32(width), ...u32(height), depth, colour, 0, 0, 0]);
  return Uint8Array.from([
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a,
    ...chunk('IHDR', header),
    ...chunk('IDAT', deflated.subarray(0, dataBytes ?? deflated.length)),
    ...chunk('IEND', new Uint8Array()),
  ]);
}
