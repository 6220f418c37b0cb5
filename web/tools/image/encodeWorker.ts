// Encoding off the page's thread. WebP goes through libwebp built as WebAssembly and BMP through our own
// writer, since the web view's canvas writes neither, and PNG through our own writer, since the web
// view's canvas writes it on the page's thread and slowly; given a whole file, the worker also decodes it
// and draws it on a canvas of its own, so the page's thread never touches a large picture's pixels. One
// request per message, answered with the same id.
import encodeWebp from '@jsquash/webp/encode';
import { readInSlices } from './blobSlices';
import { encodeBmp } from './bmpWriter';
import { cutShort } from './cutShort';
import { type ImageOutputType, sniffImageType } from './imageSignature';
import { readPng } from './pngReader';
import { encodePng } from './pngWriter';
import type { Size } from './CropBox';
import { drawScene, type Scene, sceneSize } from './sceneDrawing';
import { paintWhiteBehind } from './whiteBehind';

/** The formats the worker writes from pixels: all but JPEG, which the canvas writes well. */
export type PixelOutputType = Exclude<ImageOutputType, 'image/jpeg'>;

export type WorkerEncodeRequest =
  | {
      id: number;
      /** RGBA pixels read by the page. */
      kind: 'pixels';
      type: PixelOutputType;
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
      /** The file (see `decodeFile`). */
      file: Blob;
      /** When given, the reply also holds the result scaled down to fit `previewSide` × `previewSide`. */
      previewSide?: number;
      /**
       * When given, the decoded picture scaled down to fit `originalSide` × `originalSide` is sent ahead
       * of the reply, as soon as it is drawn (`WorkerOriginalCopy`): the picture shown beside the result,
       * made from the one decode the encoding needs anyway.
       */
      originalSide?: number;
      /** Encodes a picture that draws nothing as well (the page's decoder took it); else it is only named blank. */
      blankToo?: boolean;
    }
  | {
      id: number;
      /**
       * A picture to keep decoded here under `pictureId` for the scenes drawn later: a file to decode, or
       * one decoded already (by a worker that only decodes, see 'decode'), moved here. The reply gives its
       * size and, with `copySide`, a copy scaled down to fit that many pixels each way (never enlarged),
       * as a bitmap for the page to draw from.
       */
      kind: 'hold';
      pictureId: number;
      file: Blob | ImageBitmap;
      copySide?: number;
      /** When given, the reply also holds a copy fitting `shownSide` × `shownSide`, encoded for an image element. */
      shownSide?: number;
      /** Makes the copy of a picture that draws nothing as well (the page's decoder took it). */
      blankToo?: boolean;
    }
  | {
      id: number;
      /**
       * A picture decoded as for 'hold' but not kept: the reply moves the decoded picture itself to the
       * page, at `picture`, for the worker that keeps the pictures. Several workers decode side by side
       * this way, where one worker's decodes run one after another.
       */
      kind: 'decode';
      file: Blob;
      copySide?: number;
      shownSide?: number;
      blankToo?: boolean;
    }
  | {
      id: number;
      /** Pictures no longer needed. */
      kind: 'release';
      pictureIds: number[];
    }
  | {
      id: number;
      /** A scene drawn at full size from held pictures and encoded as `type` at `quality`. */
      kind: 'render';
      scene: Scene;
      pictureIds: number[];
      type: ImageOutputType;
      quality: number;
    };

export type WorkerEncodeReply =
  | {
      id: number;
      /**
       * The encoded picture: bytes, or a JPEG as the canvas's own Blob. The web view keeps a Blob's
       * bytes by way of the page's thread, a few tens of milliseconds a megabyte; passed on as it is,
       * the Blob is kept once, not read back and kept again.
       */
      bytes: ArrayBuffer | Blob;
      /**
       * The decoded file has nothing drawn. The worker's decoder gives a file cut short (a JPEG or PNG
       * missing its end) its size and no pixels at all, where the page's decoder refuses it; a picture
       * that is wholly transparent looks the same here, so the page's decoder judges.
       */
      blank?: boolean;
      /** The result scaled down, when asked for: a JPEG or, where it has transparency, a PNG. */
      preview?: ArrayBuffer;
      /** A held picture's natural size, upright. */
      size?: Size;
      /** A held picture scaled down, when asked for; its encoded copy for showing is `preview`. */
      copy?: ImageBitmap;
      /** A decoded picture at its natural size, upright, given away (see 'decode'). */
      picture?: ImageBitmap;
    }
  | {
      id: number;
      error: string;
      /** The file could not be decoded as a picture. */
      unreadable?: boolean;
      /** The file is cut short as the page's decoder refuses it too: no need to ask that one. */
      refused?: boolean;
    };

/**
 * Sent ahead of the reply to a 'file' request that gave `originalSide`: the picture as decoded, scaled
 * down, encoded as `scaledCopy` encodes it.
 */
export interface WorkerOriginalCopy {
  id: number;
  original: ArrayBuffer;
}

class UnreadableFile extends Error {}
class CutShortFile extends UnreadableFile {}

async function encodePixels(type: PixelOutputType, quality: number, width: number, height: number, pixels: Uint8ClampedArray<ArrayBuffer>): Promise<ArrayBuffer> {
  if (type === 'image/bmp') return encodeBmp(pixels, width, height).buffer;
  if (type === 'image/png') return (await encodePng(pixels, width, height)).buffer;
  const image = { data: pixels, width, height, colorSpace: 'srgb' } as ImageData;
  // Method 3 of libwebp's 0 (fastest) to 6 (smallest): the speed-for-size trade-off that browsers' own
  // canvas WebP encoders make, one step faster than libwebp's default.
  return encodeWebp(image, { quality: Math.round(Math.min(1, Math.max(0, quality)) * 100), method: 3 });
}

/** What `canvas` holds, encoded as `type` at `quality`; a JPEG with white behind its transparent pixels. */
async function encodeDrawn(canvas: OffscreenCanvas, context: OffscreenCanvasRenderingContext2D, type: ImageOutputType, quality: number): Promise<ArrayBuffer | Blob> {
  if (type !== 'image/jpeg') return encodePixels(type, quality, canvas.width, canvas.height, context.getImageData(0, 0, canvas.width, canvas.height).data);
  paintWhiteBehind(context);
  return canvas.convertToBlob({ type, quality });
}

// Slices asked for at once. One at a time, each slice waited for its turn of the page's thread: with the
// page busy drawing, the compressor's 27 MiB PNG took 6.1 s against 4.5 s when the page read it, at a
// load of 2; eight at once took 4.5 s, the page's longest task no longer.
const SLICES_IN_FLIGHT = 8;

/**
 * A JPEG's or PNG's bytes, read here in slices (the page posts the file itself and reads none of it);
 * another file as it is, for the engine's decoder.
 */
async function pictureBytes(file: Blob): Promise<Blob | ArrayBuffer> {
  const type = sniffImageType(new Uint8Array(await file.slice(0, 16).arrayBuffer()));
  return type === 'image/jpeg' || type === 'image/png' ? (await readInSlices(file, undefined, SLICES_IN_FLIGHT)).buffer : file;
}

/**
 * The picture of `file`, as `pictureBytes` gives it, upright. A JPEG's or PNG's bytes are first tested
 * for a cut, refused at once where the web view's decoders refuse it, and a PNG is read here without a
 * Blob where the reader draws it as the web view's decoder does; the rest goes to that decoder as a Blob.
 */
async function decodeRead(file: Blob | ArrayBuffer): Promise<ImageBitmap> {
  let source: Blob | ImageData;
  if (file instanceof Blob) source = file;
  else {
    const bytes = new Uint8Array(file);
    if (cutShort(bytes)) throw new CutShortFile('The picture is cut short');
    const read = sniffImageType(bytes.subarray(0, 16)) === 'image/png' ? await readPng(bytes) : null;
    source = read ? new ImageData(read.pixels, read.width, read.height) : new Blob([file]);
  }
  let bitmap: ImageBitmap;
  try {
    // Turned upright by the picture's own orientation, as the page's image elements show it.
    bitmap = await (source instanceof Blob ? createImageBitmap(source, { imageOrientation: 'from-image' }) : createImageBitmap(source));
  } catch {
    throw new UnreadableFile('The file is not a picture that can be decoded');
  }
  if (bitmap.width === 0 || bitmap.height === 0) throw new UnreadableFile('The picture has no size');
  return bitmap;
}

/** The picture of `given`, upright: its bytes read as `pictureBytes` reads them, then `decodeRead`. */
const decodeFile = async (given: Blob): Promise<ImageBitmap> => decodeRead(await pictureBytes(given));

// Pictures are decoded side by side, each as its request comes, though the web view decodes them on the
// worker's own thread one after another: the page spreads the pictures to keep (a collage's photos) over
// several workers ('decode'). An encoding starts at once too: a newer one (the next quality step) must not
// wait behind the older ones.

/** Whether no pixel of `bitmap` has any colour or opacity. */
function drawsNothing(bitmap: ImageBitmap): boolean {
  const hasInk = (width: number, height: number) => {
    const canvas = new OffscreenCanvas(width, height);
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (!context) throw new Error('The worker gives no 2D context');
    context.drawImage(bitmap, 0, 0, width, height);
    const { data } = context.getImageData(0, 0, width, height);
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return true;
    return false;
  };
  // A small copy answers for nearly every picture; only one that shows nothing there is read whole.
  return !hasInk(Math.min(64, bitmap.width), Math.min(64, bitmap.height)) && !hasInk(bitmap.width, bitmap.height);
}

type Encoded = Omit<Extract<WorkerEncodeReply, { bytes: unknown }>, 'id'>;

/**
 * `source` (`width` × `height`) scaled down to fit `side` × `side` (never enlarged): a JPEG where it is
 * opaque, else a PNG, which keeps transparency. Shown in place of a large picture: the page's thread
 * draws a 12-megapixel picture scaled down in a few hundred milliseconds, at every repaint.
 */
async function scaledCopy(source: CanvasImageSource, width: number, height: number, side: number): Promise<ArrayBuffer> {
  return encodeCopy(scaledCanvas(source, width, height, side));
}

/** `source` (`width` × `height`) drawn scaled down to fit `side` × `side` (never enlarged). */
function scaledCanvas(source: CanvasImageSource, width: number, height: number, side: number): OffscreenCanvas {
  const scale = Math.min(1, side / Math.max(width, height));
  const canvas = new OffscreenCanvas(Math.max(1, Math.round(width * scale)), Math.max(1, Math.round(height * scale)));
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) throw new Error('The worker gives no 2D context');
  context.imageSmoothingQuality = 'high';
  context.drawImage(source, 0, 0, canvas.width, canvas.height);
  return canvas;
}

/** A copy encoded for showing: a JPEG where it is opaque, else a PNG, which keeps transparency. */
async function encodeCopy(canvas: OffscreenCanvas): Promise<ArrayBuffer> {
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) throw new Error('The worker gives no 2D context');
  const { data } = context.getImageData(0, 0, canvas.width, canvas.height);
  let opaque = true;
  for (let i = 3; i < data.length && opaque; i += 4) opaque = data[i] === 255;
  if (!opaque) return (await encodePng(data, canvas.width, canvas.height)).buffer;
  return (await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.92 })).arrayBuffer();
}

/** Whether `file` is a JPEG, a picture without transparency. */
const isJpeg = (file: Blob | ArrayBuffer) => file instanceof ArrayBuffer && sniffImageType(new Uint8Array(file, 0, Math.min(16, file.byteLength))) === 'image/jpeg';

async function encodeFile(request: Extract<WorkerEncodeRequest, { kind: 'file' }>): Promise<Encoded> {
  const file = await pictureBytes(request.file);
  const opaque = isJpeg(file);
  const bitmap = await decodeRead(file);
  // A picture that draws nothing (a file cut short, as this decoder gives it) is not encoded until the
  // page's decoder has taken it: it is most likely refused, and a phone photo's encoding took seconds.
  if (!request.blankToo && drawsNothing(bitmap)) {
    bitmap.close();
    return { bytes: new ArrayBuffer(0), blank: true };
  }
  // Drawn and read back at once, before the picture is handed on; only the small copy's encoding runs on
  // beside the encoding, and the reply waits for it to have been sent.
  const ahead =
    request.originalSide === undefined
      ? undefined
      : encodeCopy(scaledCanvas(bitmap, bitmap.width, bitmap.height, request.originalSide)).then(
          (original) => post({ id: request.id, original } satisfies WorkerOriginalCopy, [original]),
          () => undefined,
        );
  try {
    return await encodeDecoded(request, bitmap, opaque);
  } finally {
    await ahead;
  }
}

/** `bitmap`, the decoded picture of `request.file`, encoded as the request asks. */
async function encodeDecoded(request: Extract<WorkerEncodeRequest, { kind: 'file' }>, bitmap: ImageBitmap, opaque: boolean): Promise<Encoded> {
  const { type, quality, previewSide } = request;
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  let bytes: ArrayBuffer | Blob;
  if (type === 'image/jpeg' && opaque) {
    // A JPEG written as JPEG has no transparency to paint white behind: the canvas is given the decoded
    // picture as it is, without drawing it (a 12-megapixel draw took the web view 0.4-0.9 s), and its
    // encoder writes the same bytes.
    const renderer = canvas.getContext('bitmaprenderer');
    if (!renderer) throw new Error('The worker gives no bitmap context');
    renderer.transferFromImageBitmap(bitmap);
    bytes = await canvas.convertToBlob({ type, quality });
  } else {
    // Its pixels are read back for WebP and BMP: a canvas kept in memory, drawn 1:1 without filtering,
    // reads back several times faster in the web view.
    const context = canvas.getContext('2d', { willReadFrequently: true });
    if (!context) throw new Error('The worker gives no 2D context');
    context.imageSmoothingEnabled = false;
    context.drawImage(bitmap, 0, 0);
    bitmap.close();
    bytes = await encodeDrawn(canvas, context, type, quality);
    // A lossless result looks as the canvas does.
    if (previewSide !== undefined && (type === 'image/png' || type === 'image/bmp')) return { bytes, preview: await scaledCopy(canvas, canvas.width, canvas.height, previewSide) };
  }
  if (previewSide === undefined) return { bytes };
  // A lossy result is decoded for its preview, so that it shows the loss: decoded to the preview's size
  // at once, from a Blob of its bytes, which the web view decodes in half the time or less of a whole
  // decode of the encoder's own Blob.
  const encoded = bytes instanceof Blob ? await bytes.arrayBuffer() : bytes;
  const scale = Math.min(1, previewSide / Math.max(canvas.width, canvas.height));
  const size = { resizeWidth: Math.max(1, Math.round(canvas.width * scale)), resizeHeight: Math.max(1, Math.round(canvas.height * scale)), resizeQuality: 'high' } as const;
  const result = await createImageBitmap(new Blob([encoded], { type }), size);
  const preview = await encodeCopy(scaledCanvas(result, result.width, result.height, previewSide));
  result.close();
  return { bytes, preview };
}

/** The held pictures, decoded or being decoded. */
const held = new Map<number, Promise<ImageBitmap>>();

async function render(request: Extract<WorkerEncodeRequest, { kind: 'render' }>): Promise<Encoded> {
  const pictures = await Promise.all(
    request.pictureIds.map((pictureId) => {
      const picture = held.get(pictureId);
      if (!picture) throw new Error(`Picture ${pictureId} is not held`);
      return picture;
    }),
  );
  const { width, height } = sceneSize(request.scene);
  const canvas = new OffscreenCanvas(width, height);
  const context = canvas.getContext('2d', { willReadFrequently: request.type !== 'image/jpeg' });
  if (!context) throw new Error('The worker gives no 2D context');
  drawScene(context, request.scene, pictures);
  return { bytes: await encodeDrawn(canvas, context, request.type, request.quality) };
}

/** A decoded picture's size and the copies asked for; only its size where it draws nothing (unless `blankToo`). */
async function takenIn(bitmap: ImageBitmap, { copySide, shownSide, blankToo }: { copySide?: number; shownSide?: number; blankToo?: boolean }): Promise<Encoded> {
  const size = { width: bitmap.width, height: bitmap.height };
  if (!blankToo && drawsNothing(bitmap)) return { bytes: new ArrayBuffer(0), size, blank: true };
  const preview = shownSide === undefined ? undefined : await encodeCopy(scaledCanvas(bitmap, bitmap.width, bitmap.height, shownSide));
  const copy = copySide === undefined ? undefined : scaledCanvas(bitmap, bitmap.width, bitmap.height, copySide).transferToImageBitmap();
  return { bytes: new ArrayBuffer(0), size, copy, preview };
}

async function hold(request: Extract<WorkerEncodeRequest, { kind: 'hold' }>): Promise<Encoded> {
  const { file, pictureId } = request;
  const picture = file instanceof ImageBitmap ? Promise.resolve(file) : decodeFile(file);
  held.set(pictureId, picture);
  let bitmap: ImageBitmap;
  try {
    bitmap = await picture;
  } catch (error) {
    // A picture that cannot be decoded is dropped; drawing a scene of it then fails.
    held.delete(pictureId);
    throw error;
  }
  return takenIn(bitmap, request);
}

async function decode(request: Extract<WorkerEncodeRequest, { kind: 'decode' }>): Promise<Encoded> {
  const bitmap = await decodeFile(request.file);
  const taken = await takenIn(bitmap, request);
  if (!taken.blank) return { ...taken, picture: bitmap };
  bitmap.close();
  return taken;
}

async function encode(request: WorkerEncodeRequest): Promise<Encoded> {
  if (request.kind === 'file') return encodeFile(request);
  if (request.kind === 'render') return render(request);
  if (request.kind === 'hold') return hold(request);
  if (request.kind === 'decode') return decode(request);
  if (request.kind === 'release') {
    for (const pictureId of request.pictureIds) {
      void held.get(pictureId)?.then((picture) => picture.close(), () => undefined);
      held.delete(pictureId);
    }
    return { bytes: new ArrayBuffer(0) };
  }
  return { bytes: await encodePixels(request.type, request.quality, request.width, request.height, request.pixels) };
}

const post = (message: WorkerEncodeReply | WorkerOriginalCopy, transfer: Transferable[]) => (self as unknown as Worker).postMessage(message, transfer);

self.onmessage = async (event: MessageEvent<WorkerEncodeRequest>) => {
  const { id } = event.data;
  let reply: WorkerEncodeReply;
  try {
    reply = { id, ...(await encode(event.data)) };
  } catch (error) {
    const message = error instanceof Error ? error.message : String(error);
    reply = { id, error: message, unreadable: error instanceof UnreadableFile, refused: error instanceof CutShortFile };
  }
  const transfer: Transferable[] = 'bytes' in reply ? [reply.bytes, reply.preview, reply.copy, reply.picture].filter((part) => part instanceof ArrayBuffer || part instanceof ImageBitmap) : [];
  post(reply, transfer);
};
