// The encoders that the web view's canvas lacks, off the page's thread: WebP through libwebp built as
// WebAssembly, BMP through our own writer. One request per message, answered with the same id.
import encodeWebp from '@jsquash/webp/encode';
import { encodeBmp } from './bmpWriter';

export interface WorkerEncodeRequest {
  id: number;
  type: 'image/webp' | 'image/bmp';
  width: number;
  height: number;
  /** RGBA, not premultiplied, row by row from the top. */
  pixels: Uint8ClampedArray<ArrayBuffer>;
  /** From 0 to 1; WebP only. */
  quality: number;
}

export type WorkerEncodeReply = { id: number; bytes: ArrayBuffer } | { id: number; error: string };

async function encode(request: WorkerEncodeRequest): Promise<ArrayBuffer> {
  const { type, width, height, pixels, quality } = request;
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
