// Encoding off the page's thread. WebP goes through libwebp built as WebAssembly and BMP through our own
// writer, since the web view's canvas writes neither; given a whole file, the worker also decodes it and
// draws it on a canvas of its own, so the page's thread never touches a large picture's pixels. One
// request per message, answered with the same id.
import encodeWebp from '@jsquash/webp/encode';
import { encodeBmp } from './bmpWriter';
import type { ImageOutputType } from './imageSignature';

export type WorkerEncodeRequest =
  | {
      id: number;
      /** RGBA pixels read by the page: WebP or BMP. */
      kind: 'pixels';
      type: 'image/webp' | 'image/bmp';
      quality: number;
      width: number;
      height: number;
      /** RGBA, not premultiplied, row by row from the top. */
      pixels: Uint8ClampedArray<ArrayBuffer>;
    }
  | {
      id: number;
      /** A picture file, decoded here and drawn unscaled on a canvas of its natural size. */
      kind: 'file';
      type: ImageOutputType;
      /** From 0 to 1; JPEG and WebP only. */
      quality: number;
      file: Blob;
      /** Painted under the picture when given. */
      background?: string;
    };

export type WorkerEncodeReply =
  | { id: number; bytes: ArrayBuffer }
  | { id: number; error: string; /** The file could not be decoded as a picture. */ unreadable?: boolean };

class UnreadableFile extends Error {}

function encodePixels(type: 'image/webp' | 'image/bmp', quality: number, width: number, height: number, pixels: Uint8ClampedArray<ArrayBuffer>): Promise<ArrayBuffer> | ArrayBuffer {
  if (type === 'image/bmp') return encodeBmp(pixels, width, height).buffer;
  const image = { data: pixels, width, height, colorSpace: 'srgb' } as ImageData;
  // Method 3 of libwebp's 0 (fastest) to 6 (smallest): the speed-for-size trade-off that browsers' own
  // canvas WebP encoders make, one step faster than libwebp's default.
  return encodeWebp(image, { quality: Math.round(Math.min(1, Math.max(0, quality)) * 100), method: 3 });
}

async function encodeFile(request: Extract<WorkerEncodeRequest, { kind: 'file' }>): Promise<ArrayBuffer> {
  let bitmap: ImageBitmap;
  try {
    // Turned upright by the picture's own orientation, as the page's image elements show it.
    bitmap = await createImageBitmap(request.file, { imageOrientation: 'from-image' });
  } catch {
    throw new UnreadableFile('The file is not a picture that can be decoded');
  }
  if (bitmap.width === 0 || bitmap.height === 0) throw new UnreadableFile('The picture has no size');
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  // Its pixels are read back for WebP and BMP: a canvas kept in memory, drawn 1:1 without filtering,
  // reads back several times faster in the web view.
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) throw new Error('The worker gives no 2D context');
  context.imageSmoothingEnabled = false;
  if (request.background !== undefined) {
    context.fillStyle = request.background;
    context.fillRect(0, 0, canvas.width, canvas.height);
  }
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  const { type, quality } = request;
  if (type === 'image/jpeg' || type === 'image/png') return (await canvas.convertToBlob({ type, quality })).arrayBuffer();
  const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
  return encodePixels(type, quality, canvas.width, canvas.height, data);
}

function encode(request: WorkerEncodeRequest): Promise<ArrayBuffer> | ArrayBuffer {
  if (request.kind === 'file') return encodeFile(request);
  return encodePixels(request.type, request.quality, request.width, request.height, request.pixels);
}

self.onmessage = async (event: MessageEvent<WorkerEncodeRequest>) => {
  const { id } = event.data;
  let reply: WorkerEncodeReply;
  try {
    reply = { id, bytes: await encode(event.data) };
  } catch (error) {
    reply = { id, error: error instanceof Error ? error.message : String(error), unreadable: error instanceof UnreadableFile };
  }
  const transfer = 'bytes' in reply ? [reply.bytes] : [];
  (self as unknown as Worker).postMessage(reply, transfer);
};
