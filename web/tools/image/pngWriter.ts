// A PNG writer for the encoder's worker. The web view's canvas writes PNG on the page's thread, a
// 12-megapixel photo in one piece of about eight seconds; a worker's canvas writes it in about twelve.
// This writer filters the rows in script and leaves the compression to the platform's own zlib
// (CompressionStream "deflate", which gives the zlib stream a PNG holds), in about half that time.

import { chunkCrc } from './crc32';

const SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const COLOUR_TYPE_RGB = 2;
const COLOUR_TYPE_RGBA = 6;
const FILTER_PAETH = 4;

/** One chunk: length, type, data and the CRC of type and data. */
function chunk(type: string, data: Uint8Array): Uint8Array {
  const bytes = new Uint8Array(12 + data.length);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i++) bytes[4 + i] = type.charCodeAt(i);
  bytes.set(data, 8);
  view.setUint32(8 + data.length, chunkCrc(bytes.subarray(4, 8 + data.length)));
  return bytes;
}

function isOpaque(pixels: Uint8ClampedArray | Uint8Array): boolean {
  for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 255) return false;
  return true;
}

/**
 * The rows as PNG scan lines: each a filter byte (Paeth, the best of the five for photos and drawings
 * alike) and the row's differences from its prediction, `channels` bytes a pixel (RGB drops alpha).
 */
function filterRows(pixels: Uint8ClampedArray | Uint8Array, width: number, height: number, channels: 3 | 4): Uint8Array<ArrayBuffer> {
  const stride = width * channels;
  const lines = new Uint8Array((stride + 1) * height);
  // The previous and current row in the output's layout, so the predictor reads bytes, not pixels.
  let previous = new Uint8Array(stride);
  let current = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    let source = y * width * 4;
    if (channels === 4) current.set(pixels.subarray(source, source + stride));
    else {
      for (let x = 0; x < stride; x += 3, source += 4) {
        current[x] = pixels[source];
        current[x + 1] = pixels[source + 1];
        current[x + 2] = pixels[source + 2];
      }
    }
    const line = y * (stride + 1);
    lines[line] = FILTER_PAETH;
    for (let x = 0; x < stride; x++) {
      const left = x >= channels ? current[x - channels] : 0;
      const up = previous[x];
      const upLeft = x >= channels ? previous[x - channels] : 0;
      const estimate = left + up - upLeft;
      const toLeft = Math.abs(estimate - left);
      const toUp = Math.abs(estimate - up);
      const toUpLeft = Math.abs(estimate - upLeft);
      const predictor = toLeft <= toUp && toLeft <= toUpLeft ? left : toUp <= toUpLeft ? up : upLeft;
      lines[line + 1 + x] = current[x] - predictor;
    }
    // Swapped through a variable: swapped by destructuring, the web view's engine ran this loop 4-5
    // times slower (1.3-2.4 s against 0.3-0.4 s for a 12-megapixel picture; Chromium's alike either way).
    const done = previous;
    previous = current;
    current = done;
  }
  return lines;
}

async function zlibDeflate(data: Uint8Array<ArrayBuffer>): Promise<Uint8Array> {
  const compressor = new CompressionStream('deflate');
  const writer = compressor.writable.getWriter();
  const [compressed] = await Promise.all([new Response(compressor.readable).arrayBuffer(), writer.write(data), writer.close()]);
  return new Uint8Array(compressed);
}

/**
 * An 8-bit PNG of RGBA `pixels` (not premultiplied, row by row from the top): RGB when every pixel is
 * opaque, RGBA otherwise, so transparency is kept.
 */
export async function encodePng(pixels: Uint8ClampedArray | Uint8Array, width: number, height: number): Promise<Uint8Array<ArrayBuffer>> {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width <= 0 || height <= 0) {
    throw new RangeError('A PNG needs a positive whole width and height');
  }
  if (pixels.length !== width * height * 4) throw new RangeError('The pixels do not match the size');
  const opaque = isOpaque(pixels);
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header[8] = 8; // bits per channel
  header[9] = opaque ? COLOUR_TYPE_RGB : COLOUR_TYPE_RGBA;
  // Compression, filter method and interlace stay 0: deflate, adaptive filtering, no interlace.
  const parts = [
    new Uint8Array(SIGNATURE),
    chunk('IHDR', header),
    chunk('IDAT', await zlibDeflate(filterRows(pixels, width, height, opaque ? 3 : 4))),
    chunk('IEND', new Uint8Array(0)),
  ];
  const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    bytes.set(part, offset);
    offset += part.length;
  }
  return bytes;
}
