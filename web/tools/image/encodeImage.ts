// One way to encode a canvas for every image tool, so that a result always holds the format its type
// names: JPEG and PNG through the canvas's own encoder; WebP and BMP, which the web view's canvas cannot
// write (WebP falls back to PNG bytes, BMP gives none), through encoders of the page in a worker, so a
// large picture never holds up the page's thread.
import type { WorkerEncodeReply, WorkerEncodeRequest } from './encodeWorker';
import { type ImageOutputType, sniffImageType } from './imageSignature';

export { type ImageOutputType, sniffImageType } from './imageSignature';

/** The quality WebP is written at when the caller names none. */
const DEFAULT_WEBP_QUALITY = 0.8;

const OUTPUT_TYPES: readonly string[] = ['image/jpeg', 'image/png', 'image/webp', 'image/bmp'];

/** Whether `encodeCanvas` can write `type`. */
export function isOutputType(type: string): type is ImageOutputType {
  return OUTPUT_TYPES.includes(type);
}

function canvasToBlob(canvas: HTMLCanvasElement, type: string, quality?: number): Promise<Blob | null> {
  return new Promise((resolve) => canvas.toBlob(resolve, type, quality));
}

let worker: Worker | null = null;
let nextRequestId = 1;
const pending = new Map<number, (reply: WorkerEncodeReply) => void>();

function encoderWorker(): Worker {
  if (worker) return worker;
  const started = new Worker(new URL('./encodeWorker.ts', import.meta.url), { type: 'module' });
  started.onmessage = (event: MessageEvent<WorkerEncodeReply>) => {
    pending.get(event.data.id)?.(event.data);
    pending.delete(event.data.id);
  };
  // A worker that fails to start or dies answers every waiting request with the failure; the next
  // request starts a new one.
  started.onerror = (event) => {
    event.preventDefault();
    if (worker === started) worker = null;
    started.terminate();
    for (const [id, settle] of pending) settle({ id, error: event.message || 'The encoder worker failed' });
    pending.clear();
  };
  worker = started;
  return started;
}

type WorkerJob = WorkerEncodeRequest extends infer R ? (R extends unknown ? Omit<R, 'id'> : never) : never;

/** A file that the worker could not decode as a picture. */
export class PictureUnreadableError extends Error {}

function runInWorker(job: WorkerJob, transfer: Transferable[] = []): Promise<Blob> {
  const id = nextRequestId++;
  return new Promise((resolve, reject) => {
    pending.set(id, (reply) => {
      if ('bytes' in reply) resolve(new Blob([reply.bytes], { type: job.type }));
      else reject(reply.unreadable ? new PictureUnreadableError(reply.error) : new Error(reply.error));
    });
    encoderWorker().postMessage({ ...job, id }, transfer);
  });
}

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

// About a million pixels per read: in the web view the first read of a freshly drawn canvas also
// carries out the drawing, and a whole 12-megapixel read-back at once holds the page's thread for most
// of a second, so the canvas is read in bands, each in a task of its own.
const PIXELS_PER_BAND = 1 << 20;

/** The canvas's RGBA pixels, row by row from the top, read band by band in tasks of their own. */
export async function readCanvasPixels(canvas: HTMLCanvasElement): Promise<Uint8ClampedArray<ArrayBuffer>> {
  const context = canvas.getContext('2d');
  if (!context) throw new Error('The canvas gives no 2D context');
  const { width, height } = canvas;
  const pixels = new Uint8ClampedArray(width * height * 4);
  const rows = Math.max(1, Math.floor(PIXELS_PER_BAND / width));
  for (let top = 0; top < height; top += rows) {
    const band = context.getImageData(0, top, width, Math.min(rows, height - top));
    pixels.set(band.data, top * width * 4);
    await nextTask();
  }
  return pixels;
}

async function encodePixelsInWorker(canvas: HTMLCanvasElement, type: 'image/webp' | 'image/bmp', quality: number): Promise<Blob> {
  const pixels = await readCanvasPixels(canvas);
  return runInWorker({ kind: 'pixels', type, quality, width: canvas.width, height: canvas.height, pixels }, [pixels.buffer]);
}

/** Whether `encodeFile` can work here: the worker decodes and draws on a canvas of its own. */
export function encodesFilesOffThread(): boolean {
  return typeof OffscreenCanvas === 'function' && typeof createImageBitmap === 'function' && typeof Worker === 'function';
}

/**
 * Decodes `file`, draws it unscaled on a canvas of its natural size (on `background` when given) and
 * encodes that as `type` at `quality`, all in the worker, so the page's thread never handles the
 * picture's pixels. Resolves with bytes whose first bytes show `type`, or null when the encoder gave
 * none; rejects with `PictureUnreadableError` when the file is no picture. Needs `encodesFilesOffThread`.
 */
export async function encodeFile(file: Blob, type: ImageOutputType, quality: number, background?: string): Promise<Blob | null> {
  let blob: Blob;
  try {
    blob = await runInWorker({ kind: 'file', type, quality, file, background });
  } catch (error) {
    if (error instanceof PictureUnreadableError) throw error;
    console.error('Encoding failed:', error);
    return null;
  }
  return (await holdsType(blob, type)) ? blob : null;
}

async function holdsType(blob: Blob, type: ImageOutputType): Promise<boolean> {
  const head = new Uint8Array(await blob.slice(0, 16).arrayBuffer());
  return sniffImageType(head) === type;
}

/**
 * Encodes what `canvas` shows as `type` ("image/jpeg", "image/png", "image/webp" or "image/bmp") at
 * `quality` (0 to 1; JPEG and WebP only). Resolves with the encoded bytes, whose first bytes always show
 * that format, or with null when there is no data: another type, an empty canvas or a failed encoder.
 */
export async function encodeCanvas(canvas: HTMLCanvasElement, type: string, quality?: number): Promise<Blob | null> {
  if (!isOutputType(type) || canvas.width === 0 || canvas.height === 0) return null;
  try {
    // The canvas's own encoder runs off the page's thread in the web view.
    const blob =
      type === 'image/webp' || type === 'image/bmp'
        ? await encodePixelsInWorker(canvas, type, quality ?? DEFAULT_WEBP_QUALITY)
        : await canvasToBlob(canvas, type, quality);
    return blob && (await holdsType(blob, type)) ? blob : null;
  } catch (error) {
    console.error('Encoding failed:', error);
    return null;
  }
}

/** Shown inside an image tool when a decoded picture could not be encoded. */
export const IMAGE_ENCODING_FAILED_MESSAGE = '图片处理失败，请换一张图片试试';
