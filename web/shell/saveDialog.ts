// What the save bridge hands to the host: the options a tool gives, their data as bytes, and the dialog
// path (the user picks a place in the host's native save dialog and the host writes the bytes there).
// HelperSave runs it here; the rules kept for other platforms (platform_rules/) reuse its steps.
import { readInSlices, SLICE_BYTES } from '../tools/image/blobSlices';
import { nextTask } from '../tools/image/encodeImage';
import { sniffImageType } from '../tools/image/imageSignature';
import { type HeldFile, hostSaveDialog, hostWriteFile, hostWriteHeldFile, isHeldFile, type DialogFilter } from './host';

/** What `saveImage` saves once its data is there. */
export interface SaveOptions {
  /** The content: a Blob, an ArrayBuffer, a data URL ("data:…;base64,…") or text saved as UTF-8. */
  data: Blob | ArrayBuffer | string;
  /** Proposed file name with extension, no folder (e.g. "Vexa裁剪_1700000000000.png"). */
  fileName: string;
  /** Media type of the content (default "image/png"); used only by the download and photos paths. */
  mimeType?: string;
  /** Called once the file has been written or handed to the download. */
  onSuccess?: () => void;
  /** Called when the attempt ends without a file: "Save cancelled", "Unsupported data type", or the host's error. */
  onError?: (error: unknown) => void;
}

/**
 * What `saveImage` is given: the options, their data possibly still being made (a picture drawn and
 * encoded off the page's thread, or made and kept by the host, which then writes it itself). The save
 * dialog opens at once and the data is awaited once a place is chosen; it resolving with null (the
 * picture could not be made) ends the save with an error.
 */
export type SaveRequest = Omit<SaveOptions, 'data'> & { data: SaveOptions['data'] | Promise<SaveOptions['data'] | HeldFile | null> };

export const PICTURE_NOT_MADE = 'The picture could not be made';

/** `request`'s data once it is made: the options as the paths that need the bytes first take them. */
export async function madeData(request: SaveRequest): Promise<SaveOptions> {
  const data = await request.data;
  if (data === null) throw new Error(PICTURE_NOT_MADE);
  // Only the dialog path has the host write a file it keeps.
  if (isHeldFile(data)) throw new Error('Unsupported data type');
  return { ...request, data };
}

export const DEFAULT_MIME_TYPE = 'image/png';
export const SAVE_CANCELLED = 'Save cancelled';
const IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'gif', 'webp'];

// The extension a file of each media type is named with ("image/jpg" is what the image tools call JPEG).
const EXTENSION_OF_TYPE: Record<string, string> = {
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/jpg': 'jpg',
  'image/gif': 'gif',
  'image/webp': 'webp',
  'image/bmp': 'bmp',
};

/**
 * The extension of the format `bytes` hold: the one their own signature shows, otherwise the one of
 * `mimeType`; null when neither is a picture format the dialog offers.
 */
export function extensionOfData(bytes: Uint8Array, mimeType: string): string | null {
  return EXTENSION_OF_TYPE[sniffImageType(bytes) ?? mimeType.toLowerCase()] ?? null;
}

/**
 * The save dialog's one filter: five extensions, and "bmp" too where the platform can write it. The host
 * adds the filter's first extension to a name typed without one, so `dataExtension`, the extension of
 * what is saved, goes first when the filter has it: a file is never named for a format it does not hold.
 */
export function imageFilter(withBmp: boolean, dataExtension: string | null = null): DialogFilter[] {
  const extensions = withBmp ? [...IMAGE_EXTENSIONS, 'bmp'] : [...IMAGE_EXTENSIONS];
  const own = dataExtension === null ? -1 : extensions.indexOf(dataExtension);
  if (own > 0) extensions.unshift(...extensions.splice(own, 1));
  return [{ name: 'Images', extensions }];
}

export function isArrayBuffer(value: unknown): value is ArrayBuffer {
  return Object.prototype.toString.call(value) === '[object ArrayBuffer]';
}

export function isBlob(value: unknown): value is Blob {
  return typeof Blob !== 'undefined' && value instanceof Blob;
}

function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// A large Blob (a collage's 20 MB JPEG) is read in slices, each in a task of its own.
async function blobBytes(blob: Blob): Promise<Uint8Array> {
  if (blob.size <= 2 * SLICE_BYTES) return new Uint8Array(await blob.arrayBuffer());
  return readInSlices(blob, nextTask);
}

/**
 * The bytes of `data`: a Blob's or an ArrayBuffer's bytes; for a data URL the base64 text between the
 * first comma and the next comma (or the end), decoded; for other text its UTF-8 encoding. Any other
 * kind (a Uint8Array too) rejects with "Unsupported data type"; bad base64 rejects with the decoding error.
 */
export async function toBytes(data: unknown): Promise<Uint8Array> {
  if (isBlob(data)) return blobBytes(data);
  if (isArrayBuffer(data)) return new Uint8Array(data);
  if (typeof data === 'string') {
    if (data.startsWith('data:')) return decodeBase64(data.split(',')[1] ?? '');
    return new TextEncoder().encode(data);
  }
  throw new Error('Unsupported data type');
}

/**
 * Runs one save attempt: a failure anywhere in `attempt` goes to `onError` and ends it; otherwise
 * `onSuccess` is called once it has finished.
 */
export async function reportOutcome(options: Pick<SaveOptions, 'onSuccess' | 'onError'>, attempt: () => Promise<unknown>): Promise<void> {
  try {
    await attempt();
  } catch (error) {
    options.onError?.(error);
    return;
  }
  options.onSuccess?.();
}

/**
 * Lets the user pick a place in the native save dialog (the data's own extension first in the filter) and
 * writes `bytes` there unchanged; answers the chosen path, or rejects with "Save cancelled".
 */
export async function chooseAndWrite(bytes: Uint8Array, options: SaveOptions, withBmp: boolean): Promise<string> {
  const dataExtension = extensionOfData(bytes, options.mimeType ?? DEFAULT_MIME_TYPE);
  const path = await hostSaveDialog(options.fileName, imageFilter(withBmp, dataExtension));
  if (path === null) throw new Error(SAVE_CANCELLED);
  await hostWriteFile(path, bytes);
  return path;
}

/**
 * The dialog path: convert the data before any dialog opens, let the user pick a place in the native
 * save dialog (six extensions where `withBmp`), write the bytes there. Data still being made is not
 * waited for: the dialog opens at once, its filter led by the extension of `mimeType`, and the bytes
 * are written once made, if they hold that format (a drawing that takes seconds is made while the user
 * chooses the place); a file the host made and keeps is written there by the host.
 */
export function saveWithDialog(options: SaveRequest, withBmp: boolean): Promise<void> {
  return reportOutcome(options, async () => {
    if (!(options.data instanceof Promise)) return chooseAndWrite(await toBytes(options.data), { ...options, data: options.data }, withBmp);
    const mimeType = options.mimeType ?? DEFAULT_MIME_TYPE;
    const path = await hostSaveDialog(options.fileName, imageFilter(withBmp, EXTENSION_OF_TYPE[mimeType.toLowerCase()] ?? null));
    if (path === null) throw new Error(SAVE_CANCELLED);
    const made = await options.data;
    if (isHeldFile(made)) {
      await hostWriteHeldFile(made, path);
      return path;
    }
    if (made === null) throw new Error(PICTURE_NOT_MADE);
    const bytes = await toBytes(made);
    if (extensionOfData(bytes, mimeType) !== EXTENSION_OF_TYPE[mimeType.toLowerCase()]) throw new Error(PICTURE_NOT_MADE);
    await hostWriteFile(path, bytes);
    return path;
  });
}
