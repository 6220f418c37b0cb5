// A PNG reader for the encoder's worker. The web view's decoders read a picture only from a Blob, and
// it passes every Blob a worker makes or reads through the page's thread: a 27 MiB PNG held that thread
// 0.5-1 s. This reader takes the bytes themselves and leaves the inflating to the platform's own zlib
// (DecompressionStream "deflate"); the rows are unfiltered in script.
//
// It gives what the web view's decoder gives: 16-bit channels lose their low byte, grey, palette and
// transparent colours become RGBA. A picture that decoder would draw otherwise is left to it (null):
// one with a colour profile or a gamma other than the screen's (which it corrects), an animation (whose
// first frame it shows), an orientation in EXIF, and every file this reader finds fault with, so that the
// decoder's verdict stands for those.

import { chunkCrc } from './crc32';

export interface DecodedPixels {
  width: number;
  height: number;
  /** RGBA, not premultiplied, row by row from the top. */
  pixels: Uint8ClampedArray<ArrayBuffer>;
}

interface Header {
  width: number;
  height: number;
  depth: number;
  colour: number;
  interlaced: boolean;
}

/** The colour types with their channels and the bit depths each may have. */
const COLOUR_TYPES: Record<number, { channels: number; depths: number[] }> = {
  0: { channels: 1, depths: [1, 2, 4, 8, 16] },
  2: { channels: 3, depths: [8, 16] },
  3: { channels: 1, depths: [1, 2, 4, 8] },
  4: { channels: 2, depths: [8, 16] },
  6: { channels: 4, depths: [8, 16] },
};

/** Adam7: each pass's first column and row and its steps. */
export const ADAM7_PASSES = [
  [0, 0, 8, 8],
  [4, 0, 8, 8],
  [0, 4, 4, 8],
  [2, 0, 4, 4],
  [0, 2, 2, 4],
  [1, 0, 2, 2],
  [0, 1, 1, 2],
] as const;

// The web view's decoder corrects a picture whose gamma differs from the screen's 2.2 by more than 5 %.
const SCREEN_GAMMA = 2.2;
const GAMMA_TOLERANCE = 0.05;

// Far beyond any photo, and beyond what a canvas can hold: such a picture is left to the decoder.
const MAX_PIXELS = 1 << 28;

// Deflate gives at most 1032 bytes for one of its own (a 258-byte match coded in two bits).
const MAX_INFLATE_RATIO = 1032;

class Unreadable extends Error {}

const typeOf = (bytes: Uint8Array, at: number) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);

interface Parsed {
  header: Header;
  palette?: Uint8Array;
  transparency?: Uint8Array;
  data: Uint8Array[];
}

function parse(bytes: Uint8Array): Parsed {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let header: Header | undefined;
  let palette: Uint8Array | undefined;
  let transparency: Uint8Array | undefined;
  const data: Uint8Array[] = [];
  for (let at = 8; ; ) {
    if (at + 12 > bytes.length) throw new Unreadable('The chunks run past the end');
    const length = view.getUint32(at);
    if (at + 12 + length > bytes.length) throw new Unreadable('A chunk runs past the end');
    const type = typeOf(bytes, at + 4);
    const body = bytes.subarray(at + 8, at + 8 + length);
    const critical = (bytes[at + 4] & 0x20) === 0;
    if (critical && chunkCrc(bytes.subarray(at + 4, at + 8 + length)) !== view.getUint32(at + 8 + length)) throw new Unreadable(`The CRC of ${type} is wrong`);
    if (!header && type !== 'IHDR') throw new Unreadable('No header first');
    switch (type) {
      case 'IHDR': {
        if (header || length !== 13) throw new Unreadable('A second or odd header');
        const [depth, colour, compression, filter, interlace] = body.subarray(8);
        header = { width: view.getUint32(at + 8), height: view.getUint32(at + 12), depth, colour, interlaced: interlace === 1 };
        const kind = COLOUR_TYPES[colour] as (typeof COLOUR_TYPES)[number] | undefined;
        if (!kind?.depths.includes(depth) || compression !== 0 || filter !== 0 || interlace > 1) throw new Unreadable('An unknown kind of PNG');
        if (header.width === 0 || header.height === 0 || header.width * header.height > MAX_PIXELS) throw new Unreadable('No size, or too large');
        break;
      }
      case 'PLTE':
        if (length % 3 !== 0 || length === 0 || length > 768 || data.length > 0) throw new Unreadable('An odd palette');
        palette = body;
        break;
      case 'tRNS':
        if (data.length === 0) transparency = body;
        break;
      case 'IDAT':
        data.push(body);
        break;
      case 'IEND':
        if (!header || data.length === 0) throw new Unreadable('No picture data');
        if (header.colour === 3 && !palette) throw new Unreadable('No palette');
        return { header, palette, transparency, data };
      // Drawn otherwise by the web view's decoder: left to it.
      case 'iCCP':
      case 'acTL':
      case 'eXIf':
        throw new Unreadable(`A ${type} chunk`);
      case 'gAMA': {
        const gamma = length === 4 ? view.getUint32(at + 8) / 100_000 : 0;
        if (Math.abs(gamma * SCREEN_GAMMA - 1) > GAMMA_TOLERANCE) throw new Unreadable('A gamma of its own');
        break;
      }
      default:
        if (critical) throw new Unreadable(`An unknown critical chunk ${type}`);
    }
    at += 12 + length;
  }
}

/** The zlib stream of the IDAT chunks inflated into exactly `size` bytes; more is ignored, less is a fault. */
async function inflate(parts: Uint8Array[], size: number): Promise<Uint8Array<ArrayBuffer>> {
  const stream = new DecompressionStream('deflate');
  const writer = stream.writable.getWriter();
  // Written while the output is read, so that the stream's queue never holds the writing up.
  const written = (async () => {
    for (const part of parts) await writer.write(part as Uint8Array<ArrayBuffer>);
    await writer.close();
  })();
  written.catch(() => undefined);
  const out = new Uint8Array(size);
  let filled = 0;
  const reader = stream.readable.getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (filled < size) out.set(value.subarray(0, size - filled), filled);
      filled += value.length;
    }
    await written;
  } catch {
    // A damaged stream, or bytes after its end.
    throw new Unreadable('The picture data cannot be inflated');
  }
  if (filled < size) throw new Unreadable('Not enough picture data');
  return out;
}

/** The size of one pass's rows (each a filter byte and its bytes) and their count. */
function passSize(header: Header, pass: readonly [number, number, number, number] | null): { columns: number; rows: number; stride: number } {
  const [x0, y0, dx, dy] = pass ?? [0, 0, 1, 1];
  const columns = header.width > x0 ? Math.ceil((header.width - x0) / dx) : 0;
  const rows = header.height > y0 ? Math.ceil((header.height - y0) / dy) : 0;
  const stride = Math.ceil((columns * header.depth * COLOUR_TYPES[header.colour].channels) / 8);
  // A pass without columns or rows has no rows at all, not even their filter bytes.
  return columns === 0 || rows === 0 ? { columns: 0, rows: 0, stride: 0 } : { columns, rows, stride };
}

/** Undoes the rows' filters in place: `data` holds `rows` rows of a filter byte and `stride` bytes. */
function unfilter(data: Uint8Array, at: number, rows: number, stride: number, bpp: number): void {
  for (let y = 0; y < rows; y++) {
    const row = at + y * (stride + 1) + 1;
    const up = row - stride - 1;
    const filter = data[row - 1];
    const hasUp = y > 0;
    if (filter === 0) continue;
    if (filter === 1) {
      for (let x = bpp; x < stride; x++) data[row + x] = (data[row + x] + data[row + x - bpp]) & 0xff;
    } else if (filter === 2) {
      if (hasUp) for (let x = 0; x < stride; x++) data[row + x] = (data[row + x] + data[up + x]) & 0xff;
    } else if (filter === 3) {
      for (let x = 0; x < stride; x++) {
        const left = x >= bpp ? data[row + x - bpp] : 0;
        const above = hasUp ? data[up + x] : 0;
        data[row + x] = (data[row + x] + ((left + above) >> 1)) & 0xff;
      }
    } else if (filter === 4) {
      for (let x = 0; x < stride; x++) {
        const left = x >= bpp ? data[row + x - bpp] : 0;
        const above = hasUp ? data[up + x] : 0;
        const upLeft = x >= bpp && hasUp ? data[up + x - bpp] : 0;
        const estimate = left + above - upLeft;
        const toLeft = Math.abs(estimate - left);
        const toUp = Math.abs(estimate - above);
        const toUpLeft = Math.abs(estimate - upLeft);
        const predictor = toLeft <= toUp && toLeft <= toUpLeft ? left : toUp <= toUpLeft ? above : upLeft;
        data[row + x] = (data[row + x] + predictor) & 0xff;
      }
    } else {
      throw new Unreadable('An unknown row filter');
    }
  }
}

/**
 * Writes one unfiltered row (at `row` in `data`, `columns` pixels) as RGBA into `out`, its pixels at
 * `start` and every `step` pixels after it.
 */
function expandRow(parsed: Parsed, data: Uint8Array, row: number, columns: number, out: Uint8ClampedArray, start: number, step: number): void {
  const { depth, colour } = parsed.header;
  const { palette, transparency } = parsed;
  let target = start * 4;
  const advance = step * 4;
  if (depth === 8 && colour === 2 && !transparency) {
    for (let x = 0, from = row; x < columns; x++, from += 3, target += advance) {
      out[target] = data[from];
      out[target + 1] = data[from + 1];
      out[target + 2] = data[from + 2];
      out[target + 3] = 255;
    }
    return;
  }
  if (depth === 8 && colour === 6) {
    for (let x = 0, from = row; x < columns; x++, from += 4, target += advance) {
      out[target] = data[from];
      out[target + 1] = data[from + 1];
      out[target + 2] = data[from + 2];
      out[target + 3] = data[from + 3];
    }
    return;
  }
  // The rest, a sample at a time: 16-bit samples give their high byte; samples under 8 bits are scaled.
  const wide = depth === 16;
  const sampleBytes = wide ? 2 : 1;
  const channels = COLOUR_TYPES[colour].channels;
  const scale = depth < 8 ? 255 / ((1 << depth) - 1) : 1;
  // The transparent colour of grey and RGB pictures, at their own depth.
  const key = transparency && (colour === 0 || colour === 2) ? Array.from({ length: channels }, (_, c) => (transparency[c * 2] << 8) | transparency[c * 2 + 1]) : undefined;
  const samples: number[] = new Array<number>(channels);
  for (let x = 0; x < columns; x++, target += advance) {
    let opaque = !key;
    for (let c = 0; c < channels; c++) {
      const index = x * channels + c;
      let sample: number;
      if (depth < 8) {
        const bit = index * depth;
        sample = (data[row + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
      } else {
        sample = wide ? (data[row + index * sampleBytes] << 8) | data[row + index * sampleBytes + 1] : data[row + index];
      }
      if (key && sample !== key[c]) opaque = true;
      samples[c] = sample;
    }
    const value = (sample: number) => (wide ? sample >> 8 : depth < 8 ? Math.round(sample * scale) : sample);
    if (colour === 3) {
      const entry = samples[0];
      const known = palette && entry * 3 + 2 < palette.length;
      out[target] = known ? palette[entry * 3] : 0;
      out[target + 1] = known ? palette[entry * 3 + 1] : 0;
      out[target + 2] = known ? palette[entry * 3 + 2] : 0;
      out[target + 3] = transparency && entry < transparency.length ? transparency[entry] : 255;
    } else if (colour === 0 || colour === 4) {
      const grey = value(samples[0]);
      out[target] = out[target + 1] = out[target + 2] = grey;
      out[target + 3] = colour === 4 ? value(samples[1]) : opaque ? 255 : 0;
    } else {
      out[target] = value(samples[0]);
      out[target + 1] = value(samples[1]);
      out[target + 2] = value(samples[2]);
      out[target + 3] = colour === 6 ? value(samples[3]) : opaque ? 255 : 0;
    }
  }
}

/**
 * The RGBA pixels of the PNG `bytes`, or null where the web view's own decoder is to judge or draw it
 * (see above). Needs DecompressionStream.
 */
export async function readPng(bytes: Uint8Array): Promise<DecodedPixels | null> {
  try {
    const parsed = parse(bytes);
    const { header } = parsed;
    const bitsPerPixel = header.depth * COLOUR_TYPES[header.colour].channels;
    const bpp = Math.max(1, bitsPerPixel >> 3);
    const passes = header.interlaced ? ADAM7_PASSES.map((pass) => ({ pass, ...passSize(header, pass) })) : [{ pass: null, ...passSize(header, null) }];
    const size = passes.reduce((sum, { rows, stride }) => sum + rows * (stride + 1), 0);
    // A header may declare far more than its data holds (2 GiB for a 16-bit picture of a few bytes):
    // nothing is allocated for a size that the picture data cannot fill.
    const compressed = parsed.data.reduce((sum, part) => sum + part.length, 0);
    if (size > compressed * MAX_INFLATE_RATIO) throw new Unreadable('Less picture data than its size needs');
    const data = await inflate(parsed.data, size);
    const pixels = new Uint8ClampedArray(header.width * header.height * 4);
    let at = 0;
    for (const { pass, columns, rows, stride } of passes) {
      if (rows === 0) continue;
      unfilter(data, at, rows, stride, bpp);
      const [x0, y0, dx, dy] = pass ?? [0, 0, 1, 1];
      for (let y = 0; y < rows; y++) expandRow(parsed, data, at + y * (stride + 1) + 1, columns, pixels, (y0 + y * dy) * header.width + x0, dx);
      at += rows * (stride + 1);
    }
    return { width: header.width, height: header.height, pixels };
  } catch (error) {
    if (error instanceof Unreadable) return null;
    throw error;
  }
}
