// The encoders that the web view's canvas lacks, off the page's thread: WebP through libwebp built as
// WebAssembly, BMP through our own writer. One request per message, answered with the same id.
import encodeWebp from '@jsquash/webp/encode';
import { encodeBmp } from './bmpWriter';

/** The picture to encode: its pixels, or a bitmap whose pixels the worker reads itself. */
export type WorkerPicture =
  | {
      width: number;
      height: number;
      /** RGBA, not premultiplied, row by row from the top. */
      pixels: Uint8ClampedArray<ArrayBuffer>;
    }
  | { bitmap: ImageBitmap };

export type WorkerEncodeRequest = {
  id: number;
  type: 'image/webp' | 'image/bmp';
  /** From 0 to 1; WebP only. */
  quality: number;
} & WorkerPicture;

export type WorkerEncodeReply = { id: number; bytes: ArrayBuffer } | { id: number; error: string };

function canvasOf(bitmap: ImageBitmap): OffscreenCanvas {
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d');
  if (!context) throw new Error('The worker gives no 2D context');
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  return canvas;
}

// Reading a large canvas's pixels takes the web view most of a second, so it happens here, off the
// page's thread, when the page hands over a bitmap.
function pixelsOf(picture: WorkerPicture): { width: number; height: number; pixels: Uint8ClampedArray<ArrayBuffer> } {
  if (!('bitmap' in picture)) return picture;
  const canvas = canvasOf(picture.bitmap);
  const context = canvas.getContext('2d') as OffscreenCanvasRenderingContext2D;
  return { width: canvas.width, height: canvas.height, pixels: context.getImageData(0, 0, canvas.width, canvas.height).data };
}

async function encode(request: WorkerEncodeRequest): Promise<ArrayBuffer> {
  const { type, quality } = request;
  const { width, height, pixels } = pixelsOf(request);
  if (type === 'image/bmp') return encodeBmp(pixels, width, height).buffer;
  const image = { data: pixels, width, height, colorSpace: 'srgb' } as ImageData;
  return encodeWebp(image, { quality: Math.round(Math.min(1, Math.max(0, quality)) * 100) });
}

self.onmessage = async (event: MessageEvent<WorkerEncodeRequest>) => {
  const { id } = event.data;
  let reply: WorkerEncodeReply;
  try {
    reply = { id, bytes: await encode(event.data) };
  } catch (error) {
    reply = { id, error: error instanceof Error ? error.message : String(error) };
  }
  const transfer = 'bytes' in reply ? [reply.bytes] : [];
  (self as unknown as Worker).postMessage(reply, transfer);
};
