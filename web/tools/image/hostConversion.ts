import { hostConvertPhoto, hostPresent } from '../../shell/host';
import { readInSlices } from './blobSlices';
import { nextTask } from './encodeImage';
import { type ImageOutputType, sniffImageType } from './imageSignature';

/**
 * `file` made into a new JPEG at `quality` by the host, when the page runs in the program's window and
 * `file` is a JPEG to become one: the web view's JPEG decoder takes about 2.6 × Chromium's time for a
 * 12-megapixel photo, the host's libjpeg-turbo a fraction of it, and only the two files cross the bridge.
 * The host takes the colours from the photo's colour profile to sRGB and turns it upright, as the web
 * view shows it. Null in every other case and whenever the host leaves the photo to the page (CMYK, a file
 * its decoder finds fault with), for the worker to convert as before.
 */
export async function convertOnHost(file: Blob, type: ImageOutputType, quality: number): Promise<Blob | null> {
  if (type !== 'image/jpeg' || !hostPresent()) return null;
  const head = new Uint8Array(await file.slice(0, 16).arrayBuffer());
  if (sniffImageType(head) !== 'image/jpeg') return null;
  try {
    // Read a slice at a time, the page yielding between them: the web view hands each read to the page's thread whole.
    const converted = await hostConvertPhoto(await readInSlices(file, nextTask), quality);
    return sniffImageType(new Uint8Array(converted, 0, Math.min(16, converted.byteLength))) === 'image/jpeg' ? new Blob([converted], { type }) : null;
  } catch {
    return null;
  }
}
