// The image save bridge: the one way the page writes a file through the host. On the desktop the user
// picks a place in the host's native save dialog and the host writes the bytes there; on a page without
// a host the data goes to the web view's link download instead. Nothing here ever throws at the caller.
import { sniffImageType } from '../tools/image/imageSignature';
import { hostCommand, hostSaveDialog, hostWriteFile, type DialogFilter } from './host';
import { downloadViaLink } from './linkDownload';

/** What `saveImage` saves. */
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

const DEFAULT_MIME_TYPE = 'image/png';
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

function isArrayBuffer(value: unknown): value is ArrayBuffer {
  return Object.prototype.toString.call(value) === '[object ArrayBuffer]';
}

function isBlob(value: unknown): value is Blob {
  return typeof Blob !== 'undefined' && value instanceof Blob;
}

function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/**
 * The bytes of `data`: a Blob's or an ArrayBuffer's bytes; for a data URL the base64 text between the
 * first comma and the next comma (or the end), decoded; for other text its UTF-8 encoding. Any other
 * kind (a Uint8Array too) rejects with "Unsupported data type"; bad base64 rejects with the decoding error.
 */
export async function toBytes(data: unknown): Promise<Uint8Array> {
  if (isBlob(data)) return new Uint8Array(await data.arrayBuffer());
  if (isArrayBuffer(data)) return new Uint8Array(data.slice(0));
  if (typeof data === 'string') {
    if (data.startsWith('data:')) return decodeBase64(data.split(',')[1] ?? '');
    return new TextEncoder().encode(data);
  }
  throw new Error('Unsupported data type');
}

let platformModule: Promise<typeof import('./platform')> | undefined;

/**
 * The platform name the host reports ("linux" here; "windows", "macos", "android", "ios" elsewhere), or
 * "web" when the page runs without a host. Loads the small platform module on first use.
 */
export async function getPlatform(): Promise<string> {
  try {
    platformModule ??= import('./platform');
    return (await platformModule).platform();
  } catch {
    return 'web';
  }
}

async function chooseAndWrite(bytes: Uint8Array, options: SaveOptions, withBmp: boolean): Promise<string> {
  const dataExtension = extensionOfData(bytes, options.mimeType ?? DEFAULT_MIME_TYPE);
  const path = await hostSaveDialog(options.fileName, imageFilter(withBmp, dataExtension));
  if (path === null) throw new Error(SAVE_CANCELLED);
  await hostWriteFile(path, bytes);
  return path;
}

/**
 * The desktop and phone dialog path: convert the data, let the user pick a place in the native save
 * dialog (six extensions where `withBmp`, the data's own first), write the bytes there; on "android" ask
 * for a media scan.
 */
export async function saveWithDialog(options: SaveOptions, platform: string, withBmp: boolean): Promise<void> {
  try {
    const bytes = await toBytes(options.data);
    const path = await chooseAndWrite(bytes, options, withBmp);
    if (platform === 'android') {
      try {
        await hostCommand('scan_media_file', { path });
      } catch (error) {
        console.warn('Media scan failed:', error);
      }
    }
  } catch (error) {
    options.onError?.(error);
    return;
  }
  options.onSuccess?.();
}

async function saveToPhotos(options: SaveOptions): Promise<void> {
  try {
    const bytes = await toBytes(options.data);
    try {
      await hostCommand('save_to_photos', {
        data: Array.from(bytes),
        fileName: options.fileName,
        mimeType: options.mimeType ?? DEFAULT_MIME_TYPE,
      });
    } catch {
      await chooseAndWrite(bytes, options, false);
    }
  } catch (error) {
    options.onError?.(error);
    return;
  }
  options.onSuccess?.();
}

async function toBlob(data: unknown, mimeType: string): Promise<Blob> {
  if (isBlob(data)) return data;
  if (isArrayBuffer(data)) return new Blob([data], { type: mimeType });
  if (typeof data === 'string') {
    if (data.startsWith('data:')) return (await fetch(data)).blob();
    return new Blob([data], { type: mimeType });
  }
  throw new Error('Unsupported data type');
}

/** The path for a page without a host: the data goes to the web view's link download under `fileName`. */
export async function saveViaDownload(options: SaveOptions): Promise<void> {
  try {
    downloadViaLink(await toBlob(options.data, options.mimeType ?? DEFAULT_MIME_TYPE), options.fileName);
  } catch (error) {
    options.onError?.(error);
    return;
  }
  options.onSuccess?.();
}

const SAVE_CANCELLED = 'Save cancelled';

/** What the user is told of a save that ended without a file: the reason the host or the page gave. */
export function saveFailedMessage(reason: string): string {
  return `保存失败，文件未能保存：${reason}`;
}

// The outcome for a caller that gave no `onError`: a cancel is the user's own choice and says nothing;
// any other failure is told through the page's alert (the host's message box), never swallowed.
function alertUnlessCancelled(error: unknown): void {
  const reason = error instanceof Error ? error.message : String(error);
  if (reason !== SAVE_CANCELLED) window.alert(saveFailedMessage(reason));
}

/**
 * Saves an image through the host and reports the outcome through `onSuccess` / `onError`; without an
 * `onError`, a failure other than a cancel is told to the user through the page's alert. On "linux" and
 * "windows" the native save dialog offers "Images" (png, jpg, jpeg, gif, webp, bmp) and the host writes
 * the bytes unchanged; on a page without a host the data is downloaded. The promise never rejects
 * (unless a callback throws); callers need not await it.
 */
export async function saveImage(given: SaveOptions): Promise<void> {
  const options = { ...given, onError: given.onError ?? alertUnlessCancelled };
  const platform = await getPlatform();
  console.log('Platform:', platform);
  switch (platform) {
    case 'linux':
    case 'windows':
      return saveWithDialog(options, platform, true);
    case 'macos':
    case 'android':
      return saveWithDialog(options, platform, false);
    case 'ios':
      return saveToPhotos(options);
    default:
      return saveViaDownload(options);
  }
}
