import { encodeCanvas, IMAGE_ENCODING_FAILED_MESSAGE } from './encodeImage';
import type { ImageOutputType } from './imageSignature';
import { IMAGE_UNREADABLE_MESSAGE, loadImageFile } from './loadImageFile';
import { drawOnNaturalCanvas } from './naturalCanvas';

/** The encoded bytes, or the message the tool shows when the file gave none. */
export type ReencodeOutcome = { blob: Blob } | { failure: string };

/**
 * Reads and decodes `file` afresh, draws it unscaled on a canvas of its natural size (on `background`
 * when given) and encodes that as `type` at `quality`.
 */
export async function reencodeFile(file: Blob, type: ImageOutputType, quality: number, background?: string): Promise<ReencodeOutcome> {
  let canvas: HTMLCanvasElement;
  try {
    canvas = drawOnNaturalCanvas(await loadImageFile(file), background);
  } catch {
    return { failure: IMAGE_UNREADABLE_MESSAGE };
  }
  const blob = await encodeCanvas(canvas, type, quality);
  return blob ? { blob } : { failure: IMAGE_ENCODING_FAILED_MESSAGE };
}
