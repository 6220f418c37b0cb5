const FILE_HEADER_SIZE = 14;
const INFO_HEADER_SIZE = 40;

/**
 * A 24-bit BMP (bottom-up rows, each padded to four bytes, no compression) of RGBA `pixels` laid on
 * white: a pixel's colour is blended with white by its alpha, so transparent areas come out white.
 */
export function encodeBmp(pixels: Uint8ClampedArray | Uint8Array, width: number, height: number): Uint8Array<ArrayBuffer> {
  if (!Number.isInteger(width) || !Number.isInteger(height) || width <= 0 || height <= 0) {
    throw new RangeError('A BMP needs a positive whole width and height');
  }
  if (pixels.length !== width * height * 4) throw new RangeError('The pixels do not match the size');
  const rowSize = Math.ceil((width * 3) / 4) * 4;
  const imageSize = rowSize * height;
  const fileSize = FILE_HEADER_SIZE + INFO_HEADER_SIZE + imageSize;
  const bytes = new Uint8Array(fileSize);
  const view = new DataView(bytes.buffer);
  bytes[0] = 0x42; // "B"
  bytes[1] = 0x4d; // "M"
  view.setUint32(2, fileSize, true);
  view.setUint32(10, FILE_HEADER_SIZE + INFO_HEADER_SIZE, true);
  view.setUint32(14, INFO_HEADER_SIZE, true);
  view.setInt32(18, width, true);
  view.setInt32(22, height, true); // positive: the last row comes first
  view.setUint16(26, 1, true); // planes
  view.setUint16(28, 24, true); // bits per pixel
  view.setUint32(30, 0, true); // no compression
  view.setUint32(34, imageSize, true);
  view.setInt32(38, 2835, true); // 72 dots per inch, in dots per metre
  view.setInt32(42, 2835, true);
  for (let y = 0; y < height; y++) {
    let source = (height - 1 - y) * width * 4;
    let target = FILE_HEADER_SIZE + INFO_HEADER_SIZE + y * rowSize;
    for (let x = 0; x < width; x++, source += 4, target += 3) {
      const alpha = pixels[source + 3];
      const white = 255 * (255 - alpha);
      // Rounded integer blending: colour × alpha + 255 × (255 − alpha), over 255.
      bytes[target] = Math.round((pixels[source + 2] * alpha + white) / 255);
      bytes[target + 1] = Math.round((pixels[source + 1] * alpha + white) / 255);
      bytes[target + 2] = Math.round((pixels[source] * alpha + white) / 255);
    }
  }
  return bytes;
}
