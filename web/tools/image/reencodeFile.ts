import { encodeCanvas, encodeFile, encodesFilesOffThread, IMAGE_ENCODING_FAILED_MESSAGE } from './encodeImage';
import type { ImageOutputType } from './imageSignature';
import { decodesAsPicture, IMAGE_UNREADABLE_MESSAGE, loadImageFile } from './loadImageFile';
import { drawOnNaturalCanvas } from './naturalCanvas';

/** The encoded bytes, or the message the tool shows when the file gave none. */
export type ReencodeOutcome = { blob: Blob } | { failure: string };

async function reencodeInPage(file: Blob, type: ImageOutputType, quality: number, background?: string): Promise<ReencodeOutcome> {
  let canvas: HTMLCanvasElement;
  try {
    canvas = drawOnNaturalCanvas(await loadImageFile(file), background);
  } catch {
    return { failure: IMAGE_UNREADABLE_MESSAGE };
  }
  const blob = await encodeCanvas(canvas, type, quality);
  return blob ? { blob } : { failure: IMAGE_ENCODING_FAILED_MESSAGE };
}

/**
 * Reads and decodes `file` afresh, draws it unscaled on a canvas of its natural size (on `background`
 * when given) and encodes that as `type` at `quality`. WebP and BMP, whose encoders run long, are done
 * wholly in the encoder's worker where it can be, so a large photo never holds up the page. JPEG and PNG
 * go through the page's canvas, whose encoder the web view runs off the page's thread and which is
 * several times faster there than a worker's canvas.
 */
export async function reencodeFile(file: Blob, type: ImageOutputType, quality: number, background?: string): Promise<ReencodeOutcome> {
  if ((type === 'image/webp' || type === 'image/bmp') && encodesFilesOffThread()) {
    // The page's decoder judges the file meanwhile, as it does in every tool: the worker's decoder
    // takes a file cut short as a picture with nothing drawn, which the page refuses.
    const judged = decodesAsPicture(file);
    const encoded = encodeFile(file, type, quality, background).catch(() => null);
    if (!(await judged)) return { failure: IMAGE_UNREADABLE_MESSAGE };
    // A file the worker cannot use is tried in the page too, which decodes by other means.
    const blob = await encoded;
    if (blob) return { blob };
  }
  return reencodeInPage(file, type, quality, background);
}
