// One way to encode a canvas for every image tool, so that a result always holds the format its type
// names: JPEG and PNG through the canvas's own encoder; WebP and BMP, which the web view's canvas cannot
// write (WebP falls back to PNG bytes, BMP gives none), through encoders of the page in a worker, so a
// large picture never holds up the page's thread.
import type { WorkerEncodeReply, WorkerPicture } from './encodeWorker';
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

function encodeInWorker(type: 'image/webp' | 'image/bmp', quality: number, picture: WorkerPicture): Promise<Blob> {
  const id = nextRequestId++;
  const transfer = 'bitmap' in picture ? [picture.bitmap] : [picture.pixels.buffer];
  return new Promise((resolve, reject) => {
    pending.set(id, (reply) => ('bytes' in reply ? resolve(new Blob([reply.bytes], { type })) : reject(new Error(reply.error))));
    encoderWorker().postMessage({ id, type, quality, ...picture }, transfer);
  });
}

// Where the worker has a canvas of its own (OffscreenCanvas), the picture goes there as a bitmap, so the
// page's thread never waits for a large read-back of pixels (most of a second for 12 megapixels in the
// web view); otherwise its pixels are read here.
const workerHasCanvas = typeof OffscreenCanvas === 'function' && typeof createImageBitmap === 'function';

async function encodeInPage(canvas: HTMLCanvasElement, type: 'image/webp' | 'image/bmp', quality: number): Promise<Blob> {
  if (workerHasCanvas) return encodeInWorker(type, quality, { bitmap: await createImageBitmap(canvas) });
  const context = canvas.getContext('2d');
  if (!context) throw new Error('The canvas gives no 2D context');
  const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
  return encodeInWorker(type, quality, { width: canvas.width, height: canvas.height, pixels });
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
        ? await encodeInPage(canvas, type, quality ?? DEFAULT_WEBP_QUALITY)
        : await canvasToBlob(canvas, type, quality);
    return blob && (await holdsType(blob, type)) ? blob : null;
  } catch (error) {
    console.error('Encoding failed:', error);
    return null;
  }
}

/** Shown inside an image tool when a decoded picture could not be encoded. */
export const IMAGE_ENCODING_FAILED_MESSAGE = '图片处理失败，请换一张图片试试';
