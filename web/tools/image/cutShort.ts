// A JPEG or PNG cut short (a download that stopped, a copy that failed) is refused by the web view's
// decoders, but only once they have been through it: its size is read, then seconds of decoding give no
// pixels, and only the page's decoder says no. Its structure tells at once. Measured on the web view's
// decoders (cut at 10-99 % and after the last byte but one or two, baseline, progressive and with restart
// markers; PNGs plain, interlaced and with alpha): every JPEG without its end-of-image marker after the
// scan data and every PNG whose chunks run past the end, that has no IEND or a critical chunk whose CRC is
// wrong was refused; a wrong CRC on an ancillary chunk, bytes after the end and damaged data inside a whole
// file were left to the decoder, which took some. So only what the structure shows is refused here.

import { chunkCrc } from './crc32';
import { sniffImageType } from './imageSignature';

const isMarkerWithoutLength = (marker: number) => marker === 0x01 || (marker >= 0xd0 && marker <= 0xd8);

/**
 * A JPEG's segments up to its first scan are walked by their lengths (an EXIF thumbnail inside one has
 * markers of its own), then the scan data is searched for the end-of-image marker: inside scan data a
 * 0xff byte is followed by 0x00 or a restart marker, so 0xff 0xd9 can only be the end.
 */
function jpegCutShort(bytes: Uint8Array): boolean {
  const end = bytes.length;
  let at = 2;
  for (;;) {
    // Bytes before a marker that are not one are skipped, as the decoder skips them; so is fill (0xff 0xff).
    while (at < end && bytes[at] !== 0xff) at++;
    while (at < end && bytes[at] === 0xff) at++;
    if (at >= end) return true;
    const marker = bytes[at++];
    // An end before any scan, or a length too small for itself: no picture, for the decoder to say so.
    if (marker === 0xd9) return false;
    if (isMarkerWithoutLength(marker)) continue;
    if (at + 2 > end) return true;
    const length = (bytes[at] << 8) | bytes[at + 1];
    if (length < 2) return false;
    at += length;
    if (at > end) return true;
    if (marker === 0xda) break;
  }
  for (let found = bytes.indexOf(0xff, at); found !== -1 && found + 1 < end; found = bytes.indexOf(0xff, found + 1)) {
    if (bytes[found + 1] === 0xd9) return false;
  }
  return true;
}

const isLetter = (byte: number) => (byte >= 0x41 && byte <= 0x5a) || (byte >= 0x61 && byte <= 0x7a);

/** A PNG's chunks walked up to IEND, the CRC of each critical one (IHDR, PLTE, IDAT, IEND) checked. */
function pngCutShort(bytes: Uint8Array): boolean {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = 8; ; ) {
    if (at + 12 > bytes.length) return true;
    const length = view.getUint32(at);
    // A chunk type of other bytes than letters: what a file filled up with zeros after its cut shows.
    for (let i = 4; i < 8; i++) if (!isLetter(bytes[at + i])) return true;
    if (at + 12 + length > bytes.length) return true;
    const critical = (bytes[at + 4] & 0x20) === 0;
    if (critical && chunkCrc(bytes.subarray(at + 4, at + 8 + length)) !== view.getUint32(at + 8 + length)) return true;
    if (bytes[at + 4] === 0x49 && bytes[at + 5] === 0x45 && bytes[at + 6] === 0x4e && bytes[at + 7] === 0x44) return false;
    at += 12 + length;
  }
}

/**
 * Whether `bytes`, a JPEG or PNG by its first bytes, is cut short or damaged in its structure as the web
 * view's decoders refuse it. False for every other file and for what the decoder must judge.
 */
export function cutShort(bytes: Uint8Array): boolean {
  const type = sniffImageType(bytes.subarray(0, 16));
  if (type === 'image/jpeg') return jpegCutShort(bytes);
  if (type === 'image/png') return pngCutShort(bytes);
  return false;
}
