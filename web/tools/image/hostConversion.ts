import { type HeldFile, hostConvertPhoto, hostHoldPhotoAsBmp, hostPresent } from '../../shell/host';
import { readInSlices } from './blobSlices';
import { cutShort } from './cutShort';
import { nextTask } from './encodeImage';
import { type ImageOutputType, sniffImageType } from './imageSignature';

/** What the host made: the new file and, when asked for, its copy and the photo's, scaled down. */
export interface HostConversion {
  blob: Blob;
  copies?: { file: Blob; original: Blob };
}

const isOfType = (bytes: Uint8Array, type: ImageOutputType) => sniffImageType(bytes.subarray(0, 16)) === type;
const isJpeg = (bytes: Uint8Array) => isOfType(bytes, 'image/jpeg');

/** The parts of a reply with copies (each after its length in four bytes), or null when they are not three JPEGs. */
function unpacked(reply: ArrayBuffer): Uint8Array<ArrayBuffer>[] | null {
  const view = new DataView(reply);
  const parts: Uint8Array<ArrayBuffer>[] = [];
  let at = 0;
  while (at + 4 <= reply.byteLength) {
    const size = view.getUint32(at);
    if (at + 4 + size > reply.byteLength) return null;
    parts.push(new Uint8Array(reply, at + 4, size));
    at += 4 + size;
  }
  return at === reply.byteLength && parts.length === 3 && parts.every(isJpeg) ? parts : null;
}

/** The bytes of `file` when the page runs in the program's window and `file` is a JPEG not cut short; null otherwise. */
async function photoForHost(file: Blob): Promise<Uint8Array<ArrayBuffer> | null> {
  if (!hostPresent()) return null;
  if (!isJpeg(new Uint8Array(await file.slice(0, 16).arrayBuffer()))) return null;
  // Read a slice at a time, the page yielding between them: the web view hands each read to the page's thread whole.
  const photo = await readInSlices(file, nextTask);
  // A file cut short is the worker's to refuse at once; the host would decode it whole first.
  return cutShort(photo) ? null : photo;
}

/**
 * `file` made into a BMP that the host keeps, when the page runs in the program's window and `file` is a
 * JPEG: a 12-megapixel photo's BMP is 36 MB, which the bridge carries to the page slower than the worker
 * makes it, so it stays in the host and is saved from there (`hostSaveHeldFile`). As `convertOnHost`, the
 * colours are taken to sRGB and the photo turned upright; null in every case that it leaves to the page.
 */
export async function holdBmpOnHost(file: Blob): Promise<HeldFile | null> {
  const photo = await photoForHost(file);
  if (!photo) return null;
  return hostHoldPhotoAsBmp(photo).catch(() => null);
}

/**
 * `file` made into a new JPEG or WebP at `quality` by the host, when the page runs in the program's window
 * and `file` is a JPEG: the web view's JPEG decoder takes about 2.6 × Chromium's time for a 12-megapixel
 * photo, the host's libjpeg-turbo a fraction of it (and its libwebp runs natively, not as WebAssembly), and
 * only the files cross the bridge. The host takes the colours from the photo's colour profile to sRGB and
 * turns it upright, as the web view shows it; with `copySide` (a JPEG only), it also scales the new file
 * and the photo down to fit that many pixels each way. Null in every other case and whenever the host
 * leaves the photo to the page (CMYK, a file its decoder finds fault with), for the worker to convert as
 * before.
 */
export async function convertOnHost(file: Blob, type: ImageOutputType, quality: number, copySide?: number): Promise<HostConversion | null> {
  if (type !== 'image/jpeg' && (type !== 'image/webp' || copySide !== undefined)) return null;
  const photo = await photoForHost(file);
  if (!photo) return null;
  let reply: ArrayBuffer;
  try {
    reply = await hostConvertPhoto(photo, quality, copySide, type === 'image/webp' ? 'webp' : undefined);
  } catch {
    return null;
  }
  if (copySide === undefined) return isOfType(new Uint8Array(reply), type) ? { blob: new Blob([reply], { type }) } : null;
  const parts = unpacked(reply);
  if (!parts) return null;
  const [made, fileCopy, originalCopy] = parts.map((part) => new Blob([part], { type }));
  return { blob: made, copies: { file: fileCopy, original: originalCopy } };
}
