// One way to encode a canvas for every image tool, so that a result always holds the format its type
// names: JPEG through the canvas's own encoder; WebP and BMP, which the web view's canvas cannot write
// (WebP falls back to PNG bytes, BMP gives none), and PNG, which it writes on the page's thread and
// slowly, through encoders of the page in a worker, so a large picture never holds up the page's thread.
import { useEffect } from 'react';
import { SLICE_BYTES } from './blobSlices';
import type { Size } from './CropBox';
import type { PixelOutputType, WorkerEncodeReply, WorkerEncodeRequest, WorkerOriginalCopy } from './encodeWorker';
import { type ImageOutputType, sniffImageType } from './imageSignature';
import { decodesAsPicture } from './loadImageFile';
import type { Scene } from './sceneDrawing';
import { paintWhiteBehind } from './whiteBehind';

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

/**
 * The workers, one per lane: the encodings of whole pictures run in one, and the scenes of the watermark
 * and the collage, drawn from the pictures that worker keeps decoded, in another. The pictures to keep
 * are decoded in a few more, side by side (see `decodeLane`).
 */
type Lane = 'encode' | 'render' | `decode ${number}`;
interface LaneWorker {
  worker: Worker;
  /** The requests it has not answered yet. */
  waiting: Set<number>;
}
const lanes = new Map<Lane, LaneWorker>();
let nextRequestId = 1;
const pending = new Map<number, (reply: WorkerEncodeReply) => void>();
/** Who takes the copy of the original a request has sent ahead of its reply, by the request's id. */
const aheadTakers = new Map<number, (original: ArrayBuffer) => void>();

function laneWorker(lane: Lane): LaneWorker {
  const running = lanes.get(lane);
  if (running) return running;
  const started: LaneWorker = {
    worker: new Worker(new URL('./encodeWorker.ts', import.meta.url), { type: 'module' }),
    waiting: new Set(),
  };
  started.worker.onmessage = (event: MessageEvent<WorkerEncodeReply | WorkerOriginalCopy>) => {
    if ('original' in event.data) {
      aheadTakers.get(event.data.id)?.(event.data.original);
      return;
    }
    aheadTakers.delete(event.data.id);
    started.waiting.delete(event.data.id);
    pending.get(event.data.id)?.(event.data);
    pending.delete(event.data.id);
    // A decoding worker keeps the memory its decodes used, though each decoded picture has been moved on
    // (after nine phone photos in four workers, 110 MiB of the web process's): it is ended as soon as it
    // has nothing left to decode, and the next picture starts one afresh.
    if (lane.startsWith('decode ') && started.waiting.size === 0 && lanes.get(lane) === started) {
      lanes.delete(lane);
      started.worker.terminate();
    }
  };
  // A worker that fails to start or dies answers every request waiting on it with the failure; the
  // next request starts a new one.
  started.worker.onerror = (event) => {
    event.preventDefault();
    if (lanes.get(lane) === started) lanes.delete(lane);
    started.worker.terminate();
    for (const id of started.waiting) {
      pending.get(id)?.({ id, error: event.message || 'The encoder worker failed' });
      pending.delete(id);
      aheadTakers.delete(id);
    }
    started.waiting.clear();
  };
  lanes.set(lane, started);
  // A new scene worker holds nothing yet: it is given again every picture held before, to decode itself.
  if (lane === 'render') {
    for (const [pictureId, file] of heldFiles) {
      if (!shownOnly.has(pictureId)) void postTo(started, { kind: 'hold', pictureId, file }).catch(() => undefined);
    }
  }
  return started;
}

/**
 * Ends every worker and forgets what they held and what waited on them (which fails): what a closed
 * tool left there is given back. The next request starts a worker afresh.
 */
export function stopWorkers(): void {
  for (const { worker, waiting } of lanes.values()) {
    worker.terminate();
    for (const id of waiting) {
      pending.get(id)?.({ id, error: 'The encoder worker was stopped' });
      pending.delete(id);
      aheadTakers.delete(id);
    }
  }
  lanes.clear();
  heldFiles.clear();
  decoding.clear();
  shownOnly.clear();
  wholeDecodes.clear();
}

let users = 0;

/**
 * For every image tool: while at least one is shown the workers may run; when the last one closes they
 * are ended, so that the pictures, canvases and encoders they held are given back.
 */
export function useImageWorkers(): void {
  useEffect(() => {
    users++;
    return () => {
      users--;
      if (users === 0) stopWorkers();
    };
  }, []);
}

type WorkerJob = WorkerEncodeRequest extends infer R ? (R extends unknown ? Omit<R, 'id'> : never) : never;

/** The pictures the scene worker keeps decoded, by the number the page gave them. */
const heldFiles = new Map<number, Blob>();
/** The pictures being decoded for the scene worker, not given to it yet. */
const decoding = new Set<number>();
/**
 * The held pictures decoded only small so far (`holdPictureShownAs`), and those of them being decoded whole
 * for a scene drawn at full size.
 */
const shownOnly = new Set<number>();
const wholeDecodes = new Map<number, Promise<void>>();
let nextPictureId = 1;

/**
 * At most this many workers decode the pictures to keep: each decodes on its own thread, one picture
 * after another, so nine phone photos in one worker kept one core busy for seconds while the others
 * idled. One core is left for the page and one for the scene worker.
 */
const decodeLaneCount = () => Math.max(1, Math.min(4, (globalThis.navigator?.hardwareConcurrency || 1) - 2));

/** A new decoding worker while there are fewer than allowed, else the least busy (an idle one has ended). */
function decodeLane(): LaneWorker {
  const pool = Array.from({ length: decodeLaneCount() }, (_, index) => lanes.get(`decode ${index}`));
  const free = pool.indexOf(undefined);
  if (free >= 0) return laneWorker(`decode ${free}`);
  return (pool as LaneWorker[]).reduce((least, running) => (running.waiting.size < least.waiting.size ? running : least));
}

/** A file that the worker could not decode as a picture. */
export class PictureUnreadableError extends Error {}

/** A file that neither the worker's decoder nor the page's can draw: a picture cut short, for one. */
export class PictureRefusedError extends PictureUnreadableError {}

/** The error a worker's failed reply stands for. */
function replyError(reply: Extract<WorkerEncodeReply, { error: string }>): Error {
  if (reply.refused) return new PictureRefusedError(reply.error);
  return reply.unreadable ? new PictureUnreadableError(reply.error) : new Error(reply.error);
}

/**
 * `job` posted to `target` (`transfer` moved there), answered with its reply or failing with its error;
 * `takeAhead` is given the original's copy that the worker may send ahead of the reply.
 */
function postTo(
  target: LaneWorker,
  job: WorkerJob,
  transfer: Transferable[] = [],
  takeAhead?: (original: ArrayBuffer) => void,
): Promise<Extract<WorkerEncodeReply, { bytes: unknown }>> {
  const id = nextRequestId++;
  return new Promise((resolve, reject) => {
    pending.set(id, (reply) => {
      if ('bytes' in reply) resolve(reply);
      else reject(replyError(reply));
    });
    if (takeAhead) aheadTakers.set(id, takeAhead);
    target.waiting.add(id);
    target.worker.postMessage({ ...job, id }, transfer);
  });
}

const runInWorker = (job: WorkerJob, transfer: Transferable[] = [], lane: Lane = 'encode', takeAhead?: (original: ArrayBuffer) => void) =>
  postTo(laneWorker(lane), job, transfer, takeAhead);

// Resumes in a task of its own, queued behind what is waiting already: the web view runs a chain of
// zero-delay timers before the tasks posted meanwhile (the heartbeat that measures the page, React's
// own scheduling), so a loop that yielded by timers still held those back for the whole loop.
// The channel is opened at the first yield, not when the module loads with the tools ahead of use.
let yieldChannel: MessageChannel | undefined;
const yielded: (() => void)[] = [];
export const nextTask = (): Promise<void> =>
  new Promise<void>((resolve) => {
    if (typeof MessageChannel !== 'function') {
      setTimeout(resolve, 0);
      return;
    }
    if (!yieldChannel) {
      yieldChannel = new MessageChannel();
      yieldChannel.port1.onmessage = () => yielded.shift()?.();
    }
    yielded.push(resolve);
    yieldChannel.port2.postMessage(null);
  });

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

// The web view stores a Blob's bytes away on the page's thread in one piece, about 30 ms a megabyte
// (a 12-megapixel BMP: over a second), whether the Blob is made in the page or in a worker; a Blob of
// smaller Blobs, each made in a task of its own, holds the thread for one piece at a time.
const BLOB_PIECE_BYTES = 2 << 20;

/** `bytes` as a Blob of `type`, put together from pieces made in tasks of their own. */
export async function blobInPieces(bytes: ArrayBuffer, type: string): Promise<Blob> {
  if (bytes.byteLength <= BLOB_PIECE_BYTES) return new Blob([bytes], { type });
  const pieces: Blob[] = [];
  for (let start = 0; start < bytes.byteLength; start += BLOB_PIECE_BYTES) {
    pieces.push(new Blob([new Uint8Array(bytes, start, Math.min(BLOB_PIECE_BYTES, bytes.byteLength - start))]));
    await nextTask();
  }
  return new Blob(pieces, { type });
}

/** The worker's bytes (or Blob) as a Blob of `type`, or null when their first bytes do not show that format. */
async function typedBlob(bytes: ArrayBuffer | Blob, type: ImageOutputType): Promise<Blob | null> {
  if (bytes instanceof Blob) {
    const head = new Uint8Array(await bytes.slice(0, 16).arrayBuffer());
    return sniffImageType(head) === type ? bytes : null;
  }
  return sniffImageType(new Uint8Array(bytes, 0, Math.min(16, bytes.byteLength))) === type ? blobInPieces(bytes, type) : null;
}

async function encodePixelsInWorker(canvas: HTMLCanvasElement, type: PixelOutputType, quality: number): Promise<Blob | null> {
  const pixels = await readCanvasPixels(canvas);
  const { bytes } = await runInWorker({ kind: 'pixels', type, quality, width: canvas.width, height: canvas.height, pixels }, [pixels.buffer]);
  return typedBlob(bytes, type);
}

/** Whether `encodeFile` can work here: the worker decodes and draws on a canvas of its own. */
export function encodesFilesOffThread(): boolean {
  return typeof OffscreenCanvas === 'function' && typeof createImageBitmap === 'function' && typeof Worker === 'function';
}

// The page never reads a picked JPEG or PNG: the file itself is posted (a reference, nothing copied) and
// the worker reads it in slices, tests the bytes for a cut and reads a PNG itself, without a Blob. Each
// slice still passes the page's thread, as every byte a worker reads from a Blob does, but the page holds
// and copies none of it: read here into one buffer and a copy of that moved to the worker, a 27 MiB PNG
// held the page's thread 0.1-0.2 s for the buffer and 0.1-0.18 s for each copy, at load 5-10.
// Another large file goes as a Blob of slices made here, since the worker hands it to the engine's
// decoder, which reads a Blob whole in one piece through the page's thread (a 28 MB PNG: 0.8 s).
const workerCopies = new WeakMap<Blob, Promise<Blob>>();

/** What the worker is given to read for `file`: a JPEG or PNG, or a file of up to two slices, as it is; else a Blob of slices. */
function workerCopy(file: Blob): Promise<Blob> {
  let copy = workerCopies.get(file);
  if (!copy) {
    copy = (async () => {
      const type = sniffImageType(new Uint8Array(await file.slice(0, 16).arrayBuffer()));
      if (type === 'image/jpeg' || type === 'image/png' || file.size <= 2 * SLICE_BYTES) return file;
      const pieces: Blob[] = [];
      for (let start = 0; start < file.size; start += SLICE_BYTES) {
        pieces.push(new Blob([await file.slice(start, start + SLICE_BYTES).arrayBuffer()]));
        await nextTask();
      }
      return new Blob(pieces, { type: file.type });
    })();
    workerCopies.set(file, copy);
  }
  return copy;
}

export const screenPixels = (side: number) => Math.round(side * Math.min(2, Math.max(1, globalThis.devicePixelRatio || 1)));

/** The bytes of an encoded picture (small: a preview) as a Blob of the format they show. */
const pictureBlob = (bytes: ArrayBuffer | Blob) =>
  bytes instanceof Blob ? bytes : new Blob([bytes], { type: sniffImageType(new Uint8Array(bytes, 0, Math.min(16, bytes.byteLength))) ?? '' });

export interface EncodedFile {
  blob: Blob;
  /** The result scaled down, when asked for. */
  preview?: Blob;
}

/**
 * Decodes `file`, draws it unscaled on a canvas of its natural size and encodes that as `type` at
 * `quality` (a format without transparency with white behind the picture), all in the worker, so the
 * page's thread never handles the picture's pixels; with `previewSide`, also the result scaled down to
 * fit that many CSS pixels each way, and with `originalShown` as well, the picture itself scaled down as
 * much, handed to `originalShown` as soon as it is decoded, before the result (never when it is not
 * decoded). Resolves with bytes whose first bytes show `type`, or null when the encoder gave none;
 * rejects with `PictureUnreadableError` when the file is no picture, or one the page's decoder refuses.
 * Needs `encodesFilesOffThread`.
 */
export async function encodeFile(
  file: Blob,
  type: ImageOutputType,
  quality: number,
  previewSide?: number,
  originalShown?: (copy: Blob) => void,
): Promise<EncodedFile | null> {
  let reply: Awaited<ReturnType<typeof runInWorker>>;
  try {
    const copy = await workerCopy(file);
    const side = previewSide && screenPixels(previewSide);
    const job = (blankToo?: boolean) => ({ kind: 'file', type, quality, file: copy, previewSide: side, originalSide: originalShown && side, blankToo }) as const;
    const takeAhead = originalShown && ((original: ArrayBuffer) => originalShown(pictureBlob(original)));
    reply = await runInWorker(job(), [], 'encode', takeAhead);
    // Asked only here: the page's decoder holds the page's thread for a large file (0.7 s for a 28 MB PNG).
    if (reply.blank && !(await decodesAsPicture(file))) throw new PictureRefusedError('The page cannot draw the picture');
    if (reply.blank) reply = await runInWorker(job(true), [], 'encode', takeAhead);
  } catch (error) {
    if (error instanceof PictureUnreadableError) throw error;
    console.error('Encoding failed:', error);
    return null;
  }
  const blob = await typedBlob(reply.bytes, type);
  if (!blob) return null;
  return reply.preview ? { blob, preview: pictureBlob(reply.preview) } : { blob };
}

/** A decoding worker's failure as the page tells it: any error but a refusal is a file it could not read. */
const unreadable = (error: unknown) => (error instanceof PictureUnreadableError || !(error instanceof Error) ? error : new PictureUnreadableError(error.message));

/** A picture the scene worker keeps decoded, as `holdPicture` gives it. */
export interface HeldPicture {
  /** The number that names it in the worker, for `renderScene` and `releasePicture`. */
  pictureId: number;
  /** Its natural size, upright. */
  size: Size;
  /** A copy scaled down to fit the side asked for (the picture itself where it is no larger). */
  copy?: ImageBitmap;
  /** A copy encoded for an image element, when asked for. */
  shown?: Blob;
}

/**
 * Gives the scene worker `file` to keep decoded for `renderScene` (a large file as a Blob of pieces),
 * until `releasePicture`, and resolves once it is decoded with its size and, with `copySide`, a copy
 * scaled down to fit that many CSS pixels of this screen each way, to draw from; with `shownSide`, one
 * that size encoded for an image element. The picture is decoded in one of the decoding workers, side by
 * side with the others picked, and the decoded picture moved on to the scene worker: the page never
 * decodes or reads it itself. Rejects with `PictureUnreadableError` when the file is no picture, or one
 * the page's decoder refuses. Needs `encodesFilesOffThread`.
 */
export async function holdPicture(file: Blob, copySide?: number, shownSide?: number): Promise<HeldPicture> {
  const copy = await workerCopy(file);
  // Started now, so that it is ready when the picture is.
  laneWorker('render');
  const pictureId = nextPictureId++;
  decoding.add(pictureId);
  let reply: Extract<WorkerEncodeReply, { bytes: unknown }>;
  try {
    const sides = { copySide: copySide === undefined ? undefined : screenPixels(copySide), shownSide: shownSide === undefined ? undefined : screenPixels(shownSide) };
    const decoded = (blankToo?: boolean) => postTo(decodeLane(), { kind: 'decode', file: copy, ...sides, blankToo });
    reply = await decoded();
    // Asked only here, as for an encoding: the worker's decoder gives a file cut short no pixels.
    if (reply.blank && !(await decodesAsPicture(file))) throw new PictureRefusedError('The page cannot draw the picture');
    if (reply.blank && decoding.has(pictureId)) reply = await decoded(true);
  } catch (error) {
    decoding.delete(pictureId);
    throw unreadable(error);
  }
  const { size, picture, copy: scaledCopy, preview } = reply;
  // Released or stopped while it was being decoded: it is given to no one.
  const wanted = decoding.delete(pictureId);
  if (!wanted || !size || !picture || (copySide !== undefined && !scaledCopy)) {
    picture?.close();
    scaledCopy?.close();
    throw wanted ? new PictureUnreadableError('The worker gave no copy of the picture') : new Error('The picture was let go while it was decoded');
  }
  // Moved, not copied, to the scene worker, which holds it from this message on: a scene asked for after
  // it finds it there.
  const target = laneWorker('render');
  heldFiles.set(pictureId, copy);
  void postTo(target, { kind: 'hold', pictureId, file: picture, blankToo: true }, [picture]).catch(() => undefined);
  return { pictureId, size, copy: scaledCopy, shown: preview && pictureBlob(preview) };
}

/**
 * `holdPicture` of `file`, whose picture of `size` (upright) another decoder has already made small as
 * `preview` (a JPEG of the copy's size, from the host): a decoding worker decodes only `preview`, which is
 * the copy, and makes the thumbnail from it. `file` is decoded whole only when a scene is drawn at full
 * size from it (a save), in the decoding workers side by side, and moved to the scene worker then: nine
 * phone photos decoded whole meanwhile slowed the preview and kept 120-190 MiB more in the scene worker,
 * for a save that may never come. Rejects with `PictureUnreadableError` when `preview` does not decode.
 * Needs `encodesFilesOffThread`.
 */
export async function holdPictureShownAs(file: Blob, size: Size, preview: Blob, shownSide?: number): Promise<HeldPicture> {
  const whole = await workerCopy(file);
  laneWorker('render');
  const pictureId = nextPictureId++;
  decoding.add(pictureId);
  let reply: Extract<WorkerEncodeReply, { bytes: unknown }>;
  try {
    // A JPEG has no transparency: nothing to judge by its ink.
    reply = await postTo(decodeLane(), { kind: 'decode', file: preview, shownSide: shownSide === undefined ? undefined : screenPixels(shownSide), blankToo: true });
  } catch (error) {
    decoding.delete(pictureId);
    throw unreadable(error);
  }
  const wanted = decoding.delete(pictureId);
  if (!wanted || !reply.picture) {
    reply.picture?.close();
    throw wanted ? new PictureUnreadableError('The worker gave no copy of the picture') : new Error('The picture was let go while it was decoded');
  }
  heldFiles.set(pictureId, whole);
  shownOnly.add(pictureId);
  return { pictureId, size, copy: reply.picture, shown: reply.preview && pictureBlob(reply.preview) };
}

/**
 * Has every picture of `pictureIds` held only small decoded whole and moved to the scene worker; null when
 * there is none, so that the scene is asked for at once.
 */
function decodedWhole(pictureIds: number[]): Promise<unknown> | null {
  if (!pictureIds.some((pictureId) => shownOnly.has(pictureId))) return null;
  return Promise.all(
    pictureIds.map((pictureId) => {
      const file = heldFiles.get(pictureId);
      if (!file || !shownOnly.has(pictureId)) return undefined;
      let whole = wholeDecodes.get(pictureId);
      if (!whole) {
        whole = postTo(decodeLane(), { kind: 'decode', file, blankToo: true })
          .then(({ picture }) => {
            if (!picture) throw new Error('The worker gave no picture');
            // Let go of meanwhile: given to no one.
            if (wholeDecodes.get(pictureId) !== whole) {
              picture.close();
              return;
            }
            shownOnly.delete(pictureId);
            void postTo(laneWorker('render'), { kind: 'hold', pictureId, file: picture, blankToo: true }, [picture]).catch(() => undefined);
          })
          .finally(() => {
            if (wholeDecodes.get(pictureId) === whole) wholeDecodes.delete(pictureId);
          });
        wholeDecodes.set(pictureId, whole);
      }
      return whole;
    }),
  );
}

/** Lets the scene worker drop a picture held for `renderScene`. */
export function releasePicture(pictureId: number): void {
  decoding.delete(pictureId);
  shownOnly.delete(pictureId);
  wholeDecodes.delete(pictureId);
  if (!heldFiles.delete(pictureId)) return;
  void runInWorker({ kind: 'release', pictureIds: [pictureId] }, [], 'render').catch(() => undefined);
}

/**
 * `scene` drawn at full size in the scene worker from the held pictures `pictureIds` and encoded as
 * `type` at `quality`: what the watermark and the collage save. Null when it could not be had.
 */
export async function renderScene(scene: Scene, pictureIds: number[], type: ImageOutputType, quality: number): Promise<Blob | null> {
  const bytes = await renderSceneBytes(scene, pictureIds, type, quality);
  return bytes && typedBlob(bytes, type);
}

/**
 * `renderScene`'s result as the worker hands it over, bytes or a Blob, without putting bytes into a Blob
 * on the page's thread: what a save passes on to the host as it is. Null when it could not be had or its
 * first bytes do not show `type`.
 */
export async function renderSceneBytes(scene: Scene, pictureIds: number[], type: ImageOutputType, quality: number): Promise<ArrayBuffer | Blob | null> {
  try {
    const wholes = decodedWhole(pictureIds);
    if (wholes) await wholes;
    const { bytes } = await runInWorker({ kind: 'render', scene, pictureIds, type, quality }, [], 'render');
    const head = new Uint8Array(bytes instanceof Blob ? await bytes.slice(0, 16).arrayBuffer() : bytes.slice(0, 16));
    return sniffImageType(head) === type ? bytes : null;
  } catch (error) {
    console.error('Drawing failed:', error);
    return null;
  }
}

/**
 * Encodes what `canvas` shows as `type` ("image/jpeg", "image/png", "image/webp" or "image/bmp") at
 * `quality` (0 to 1; JPEG and WebP only). Resolves with the encoded bytes, whose first bytes always show
 * that format, or with null when there is no data: another type, an empty canvas or a failed encoder.
 * JPEG and BMP show white where the canvas is transparent; for JPEG it is painted on `canvas` itself.
 */
export async function encodeCanvas(canvas: HTMLCanvasElement, type: string, quality?: number): Promise<Blob | null> {
  if (!isOutputType(type) || canvas.width === 0 || canvas.height === 0) return null;
  try {
    if (type === 'image/jpeg') {
      const context = canvas.getContext('2d');
      if (!context) return null;
      paintWhiteBehind(context);
    }
    // PNG goes through the canvas only where no worker can be had.
    if (type === 'image/jpeg' || (type === 'image/png' && typeof Worker !== 'function')) {
      const blob = await canvasToBlob(canvas, type, quality);
      const head = blob && new Uint8Array(await blob.slice(0, 16).arrayBuffer());
      return head && sniffImageType(head) === type ? blob : null;
    }
    return await encodePixelsInWorker(canvas, type, quality ?? DEFAULT_WEBP_QUALITY);
  } catch (error) {
    console.error('Encoding failed:', error);
    return null;
  }
}

/** Shown inside an image tool when a decoded picture could not be encoded. */
export const IMAGE_ENCODING_FAILED_MESSAGE = '图片处理失败，请换一张图片试试';
