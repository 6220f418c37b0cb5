import { encodeCanvas, type EncodedFile, encodeFile, encodesFilesOffThread, IMAGE_ENCODING_FAILED_MESSAGE, PictureRefusedError, screenPixels } from './encodeImage';
import type { PhotoJob } from '../../shell/host';
import { convertOnHost, damagedOnHost, type HostNotMade } from './hostConversion';
import type { ImageOutputType } from './imageSignature';
import { IMAGE_UNREADABLE_MESSAGE, loadImageFile } from './loadImageFile';
import { drawOnNaturalCanvas } from './naturalCanvas';

/**
 * The encoded bytes (and, when asked for, a scaled-down copy), the message the tool shows when the file
 * gave none (`unreadable` where no decoder draws the file), or `replaced` where the host stopped the
 * conversion for a newer one of its job: the tool shows nothing of it, the newer one's outcome to come.
 */
export type ReencodeOutcome = EncodedFile | { failure: string; unreadable?: boolean } | { replaced: true };

const UNREADABLE: ReencodeOutcome = { failure: IMAGE_UNREADABLE_MESSAGE, unreadable: true };
const REPLACED: ReencodeOutcome = { replaced: true };

/**
 * What the tool shows for a photo the host did not make, or null for one left to the page's worker: a
 * photo the host's decoder finds damaged is refused (the worker would draw its lost part grey), a
 * conversion replaced by a newer one is dropped silently, and a failed host command is reported as a
 * failure, not hidden behind the worker.
 */
export function hostNotMadeOutcome(notMade: HostNotMade): ReencodeOutcome | null {
  if (notMade.kind === 'damaged') return UNREADABLE;
  if (notMade.kind === 'replaced') return REPLACED;
  if (notMade.kind === 'failed') {
    console.error(`The host failed to convert a photo: ${notMade.reason}`);
    return { failure: IMAGE_ENCODING_FAILED_MESSAGE };
  }
  return null;
}

async function reencodeInPage(file: Blob, type: ImageOutputType, quality: number): Promise<ReencodeOutcome> {
  let canvas: HTMLCanvasElement;
  try {
    canvas = drawOnNaturalCanvas(await loadImageFile(file));
  } catch {
    return UNREADABLE;
  }
  const blob = await encodeCanvas(canvas, type, quality);
  return blob ? { blob } : { failure: IMAGE_ENCODING_FAILED_MESSAGE };
}

/**
 * Reads and decodes `file` afresh, draws it unscaled on a canvas of its natural size and encodes that as
 * `type` at `quality`, a format without transparency with white behind the picture (with `previewSide`,
 * scaled down as well where the worker encodes, and with `originalShown`, the picture itself scaled down
 * as much, handed over once decoded; see `encodeFile`): a JPEG to become a JPEG or WebP in the host
 * (`convertOnHost`, where a newer conversion of `job` replaces this one), anything else wholly in the encoder's worker where it can be, so a large photo never
 * holds up the page. The page's canvas writes JPEG about twice as fast, but
 * drawing a 12-megapixel photo there and encoding it holds the page's thread for half a second or more.
 */
export async function reencodeFile(
  file: Blob,
  type: ImageOutputType,
  quality: number,
  previewSide?: number,
  originalShown?: (copy: Blob) => void,
  job?: PhotoJob,
): Promise<ReencodeOutcome> {
  // A JPEG to become a JPEG or WebP goes to the host, which makes a JPEG's scaled-down copies as well.
  const onHost = await convertOnHost(file, type, quality, previewSide === undefined ? undefined : screenPixels(previewSide), job);
  if (onHost.kind === 'made') {
    if (!onHost.copies) return { blob: onHost.blob };
    originalShown?.(onHost.copies.original);
    return { blob: onHost.blob, preview: onHost.copies.file };
  }
  const notMade = hostNotMadeOutcome(onHost);
  if (notMade) return notMade;
  // Left to the page (another format asked for, or a photo the host draws otherwise): a photo the host's
  // decoder finds damaged is refused as its conversion refuses one.
  if (await damagedOnHost(file)) return UNREADABLE;
  if (encodesFilesOffThread()) {
    // A file the worker cannot use goes to the page, whose decoder draws what the worker's cannot (an
    // SVG) and refuses, as in every tool, what it cannot draw (a file cut short).
    const encoded = await encodeFile(file, type, quality, previewSide, originalShown).catch((error: unknown) => (error instanceof PictureRefusedError ? error : null));
    // Neither decoder draws it: refused at once, not read and decoded on the page again.
    if (encoded instanceof PictureRefusedError) return UNREADABLE;
    if (encoded) return encoded;
  }
  return reencodeInPage(file, type, quality);
}
