import { execFileSync } from 'node:child_process';
import { decodePng, encodePng } from './png';

// Fixtures and checks for the image tools' results: the format the first bytes show, the pixel size
// the file's own header states and a decoded pixel, read independently of the page's code.

export type ImageFormat = 'jpeg' | 'png' | 'webp' | 'bmp';

export function formatOf(bytes: Buffer): ImageFormat | null {
  if (bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return 'jpeg';
  if (bytes.readUInt32BE(0) === 0x89504e47) return 'png';
  if (bytes.toString('latin1', 0, 4) === 'RIFF' && bytes.toString('latin1', 8, 12) === 'WEBP') return 'webp';
  if (bytes.toString('latin1', 0, 2) === 'BM') return 'bmp';
  return null;
}

function jpegSize(bytes: Buffer): { width: number; height: number } {
  const at = jpegFrameSizeAt(bytes);
  return { height: bytes.readUInt16BE(at), width: bytes.readUInt16BE(at + 2) };
}

function webpSize(bytes: Buffer): { width: number; height: number } {
  if (bytes.readUInt32LE(4) !== bytes.length - 8) throw new Error('the RIFF size does not match the file');
  const chunk = bytes.toString('latin1', 12, 16);
  if (chunk === 'VP8X') return { width: bytes.readUIntLE(24, 3) + 1, height: bytes.readUIntLE(27, 3) + 1 };
  if (chunk === 'VP8L') {
    const bits = bytes.readUInt32LE(21);
    return { width: (bits & 0x3fff) + 1, height: ((bits >> 14) & 0x3fff) + 1 };
  }
  if (chunk === 'VP8 ') return { width: bytes.readUInt16LE(26) & 0x3fff, height: bytes.readUInt16LE(28) & 0x3fff };
  throw new Error(`unknown WebP chunk ${chunk}`);
}

/** Where a JPEG's frame header states its height and width (two bytes each, after the precision). */
function jpegFrameSizeAt(bytes: Buffer): number {
  let offset = 2;
  while (offset + 9 < bytes.length) {
    if (bytes[offset] !== 0xff) throw new Error('not a JPEG marker');
    const marker = bytes[offset + 1];
    // Start-of-frame markers C0–CF, except DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) return offset + 5;
    offset += 2 + bytes.readUInt16BE(offset + 2);
  }
  throw new Error('no JPEG frame header');
}

/** `jpeg` with its frame header stating `width` × `height`, more than its data holds: a damaged file. */
export function overstatedJpeg(jpeg: Buffer, width: number, height: number): Buffer {
  const bytes = Buffer.from(jpeg);
  const at = jpegFrameSizeAt(bytes);
  bytes.writeUInt16BE(height, at);
  bytes.writeUInt16BE(width, at + 2);
  return bytes;
}

/** The first `share` of `jpeg`, cut inside its data, then an end marker as a whole file ends: a damaged file. */
export function cutWithEnd(jpeg: Buffer, share: number): Buffer {
  return Buffer.concat([jpeg.subarray(0, Math.floor(jpeg.length * share)), Buffer.from([0xff, 0xd9])]);
}

/** The pixel size a JPEG, PNG, WebP or 24-bit BMP file states. */
export function pictureSize(bytes: Buffer): { width: number; height: number } {
  switch (formatOf(bytes)) {
    case 'jpeg':
      return jpegSize(bytes);
    case 'png': {
      const { width, height } = decodePng(bytes);
      return { width, height };
    }
    case 'webp':
      return webpSize(bytes);
    case 'bmp':
      return { width: bytes.readInt32LE(18), height: Math.abs(bytes.readInt32LE(22)) };
    default:
      throw new Error('not a picture of the four formats');
  }
}

/**
 * Red, green and blue (0–255) of the pixel at (x, y) of an encoded picture, decoded by ImageMagick's
 * `identify` (a format without transparency shows what it stores; a transparent one, its colour alone).
 */
export function decodedPixel(bytes: Buffer, x: number, y: number): [number, number, number] {
  const channel = (name: string) => `%[fx:round(255*p{${x},${y}}.${name})]`;
  const text = execFileSync('identify', ['-format', ['r', 'g', 'b'].map(channel).join(','), '-'], { input: bytes, encoding: 'utf8' });
  const values = text.trim().split(',').map(Number);
  if (values.length !== 3 || values.some((value) => !Number.isInteger(value))) throw new Error(`identify gave ${JSON.stringify(text)}`);
  return values as [number, number, number];
}

/** The largest difference between two colours in any one channel. */
export const colourDistance = (a: readonly number[], b: readonly number[]) => Math.max(...a.map((value, i) => Math.abs(value - b[i])));

/** Blue, green, red of a pixel of a bottom-up 24-bit BMP, counted from the top-left. */
export function bmpPixel(bytes: Buffer, x: number, y: number): [number, number, number] {
  const width = bytes.readInt32LE(18);
  const height = bytes.readInt32LE(22);
  const row = Math.ceil((width * 3) / 4) * 4;
  const at = bytes.readUInt32LE(10) + (height - 1 - y) * row + x * 3;
  return [bytes[at], bytes[at + 1], bytes[at + 2]];
}

/**
 * A `width` × `height` PNG: a colour gradient on the left half, fully transparent on the right half, so
 * formats without transparency must show white there.
 */
export function samplePng(width: number, height: number): Buffer {
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = (y * width + x) * 4;
      rgba.set([(x * 255) / width, (y * 255) / height, 128, x < width / 2 ? 255 : 0], at);
    }
  }
  return encodePng(width, height, rgba);
}

/**
 * A `width` × `height` JPEG of a smooth gradient, written by ImageMagick outside the page: a phone photo's
 * size without a page script that draws and encodes it, which a loaded machine can hold past the
 * driver's script timeout.
 */
export function gradientJpeg(width: number, height: number): Buffer {
  return execFileSync('convert', ['-size', `${width}x${height}`, 'gradient:navy-orange', '-quality', '90', 'jpeg:-'], { maxBuffer: 1 << 28 });
}

/**
 * A JPEG of grain, too busy to compress much: its end carries picture data. Written by ImageMagick outside
 * the page, like `gradientJpeg`: a page script that draws and encodes a phone photo's worth of grain can
 * be held past the driver's script timeout on a loaded machine.
 */
export function noisyJpeg(width: number, height: number): Buffer {
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < rgb.length; i++) rgb[i] = (Math.floor(i / 3) * 4 + (i % 3)) * 7919 % 251;
  return execFileSync('convert', ['-size', `${width}x${height}`, '-depth', '8', 'rgb:-', '-quality', '90', 'jpeg:-'], {
    input: rgb,
    maxBuffer: 1 << 28,
  });
}

/**
 * `jpeg` with an Exif segment right after its start marker that gives the orientation `orientation`
 * (6: stored turned a quarter to the left, shown turned back), as phone cameras write it.
 */
export function withExifOrientation(jpeg: Buffer, orientation: number): Buffer {
  const exif = Buffer.concat([
    Buffer.from([0xff, 0xe1, 0x00, 0x22]),
    Buffer.from('Exif\0\0', 'latin1'),
    Buffer.from([0x4d, 0x4d, 0x00, 0x2a, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0, 0, 0, 0, 0]),
  ]);
  return Buffer.concat([jpeg.subarray(0, 2), exif, jpeg.subarray(2)]);
}

/**
 * A `width` × `height` JPEG (whole 16-pixel blocks) in four flat quarters, `colours` from the top left
 * row by row, written by ImageMagick outside the page.
 */
export function quartersJpeg(width: number, height: number, colours: readonly (readonly number[])[]): Buffer {
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) rgb.set(colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)], (y * width + x) * 3);
  }
  return execFileSync('convert', ['-size', `${width}x${height}`, '-depth', '8', 'rgb:-', '-quality', '95', 'jpeg:-'], { input: rgb });
}

/**
 * An RGB display profile (ICC version 2, matrix and gamma 2.2) whose red and blue colorants are sRGB's blue
 * and red: a picture carrying it shows what it stores as red in blue, once colour-managed.
 */
export function swappedPrimariesProfile(): Buffer {
  const s15 = (value: number) => {
    const bytes = Buffer.alloc(4);
    bytes.writeInt32BE(Math.round(value * 65536));
    return bytes;
  };
  const xyz = (x: number, y: number, z: number) => Buffer.concat([Buffer.from('XYZ \0\0\0\0', 'latin1'), s15(x), s15(y), s15(z)]);
  const gamma = Buffer.from([...Buffer.from('curv\0\0\0\0', 'latin1'), 0, 0, 0, 1, 0x02, 0x33, 0, 0]);
  const name = 'swapped primaries\0';
  const description = Buffer.concat([Buffer.from('desc\0\0\0\0', 'latin1'), Buffer.from([0, 0, 0, name.length]), Buffer.from(name, 'latin1'), Buffer.alloc(8 + 3 + 67)]);
  const tags: [string, Buffer][] = [
    ['desc', description],
    ['wtpt', xyz(0.9642, 1, 0.8249)],
    // sRGB's colorants adapted to D50, red and blue changed round.
    ['rXYZ', xyz(0.1431, 0.0606, 0.7141)],
    ['gXYZ', xyz(0.3851, 0.7169, 0.0971)],
    ['bXYZ', xyz(0.4361, 0.2225, 0.0139)],
    ['rTRC', gamma],
    ['gTRC', gamma],
    ['bTRC', gamma],
  ];
  const pad = (bytes: Buffer) => Buffer.concat([bytes, Buffer.alloc((4 - (bytes.length % 4)) % 4)]);
  const table = Buffer.alloc(4 + tags.length * 12);
  table.writeUInt32BE(tags.length);
  let offset = 128 + table.length;
  const data: Buffer[] = [];
  tags.forEach(([signature, bytes], index) => {
    table.write(signature, 4 + index * 12, 'latin1');
    table.writeUInt32BE(offset, 8 + index * 12);
    table.writeUInt32BE(bytes.length, 12 + index * 12);
    data.push(pad(bytes));
    offset += pad(bytes).length;
  });
  const header = Buffer.alloc(128);
  header.writeUInt32BE(offset, 0);
  header.writeUInt32BE(0x02100000, 8); // version 2.1
  header.write('mntrRGB XYZ ', 12, 'latin1');
  header.write('acsp', 36, 'latin1');
  s15(0.9642).copy(header, 68); // the illuminant, D50
  s15(1).copy(header, 72);
  s15(0.8249).copy(header, 76);
  return Buffer.concat([header, table, ...data]);
}

/** `jpeg` with `profile` in an APP2 segment right after its start marker, as cameras embed one. */
export function withColourProfile(jpeg: Buffer, profile: Buffer): Buffer {
  const payload = Buffer.concat([Buffer.from('ICC_PROFILE\0\x01\x01', 'latin1'), profile]);
  const head = Buffer.from([0xff, 0xe2, 0, 0]);
  head.writeUInt16BE(payload.length + 2, 2);
  return Buffer.concat([jpeg.subarray(0, 2), head, payload, jpeg.subarray(2)]);
}
