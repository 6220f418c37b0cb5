export const QR_PATH = '/v1/create-qr-code/';
export const MIN_SIZE = 100;
export const MAX_SIZE = 1000;
export const SIZE_STEP = 50;
export const DEFAULT_SIZE = 200;
export const DEFAULT_FOREGROUND = '000000';
export const DEFAULT_BACKGROUND = 'ffffff';
export const DOWNLOAD_FAILED_LOG = 'Download failed:';
export const DOWNLOAD_FAILED_MESSAGE = '下载失败，请长按图片保存';
/**
 * How long a download waits for the service before it counts as failed, so that a service that never
 * answers ends in the failure message instead of a press that does nothing (and a save dialog that
 * comes up minutes later).
 */
export const DOWNLOAD_TIMEOUT_MS = 20_000;

export interface QrSettings {
  /** Any text, kept as typed. */
  content: string;
  /** Pixels, 100 to 1000 in steps of 50. */
  size: number;
  /** Six lower-case hexadecimal digits without "#". */
  foreground: string;
  background: string;
}

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/**
 * The content as a URI component: each UTF-8 byte as "%" and two upper-case hex digits, except ASCII
 * letters, digits and - _ . ! ~ * ' ( ). A lone surrogate, which has no UTF-8 form and makes
 * encodeURIComponent throw, is sent as U+FFFD, as a UTF-8 encoder writes it.
 */
export function encodeContent(content: string): string {
  return encodeURIComponent(content.replace(LONE_SURROGATE, '\uFFFD'));
}

/**
 * The image address: the service's base address, the path and the query size, data, color, bgcolor and
 * margin, in that order. Only the content needs encoding; the other values are digits, a-f and "x".
 */
export function qrImageAddress(serviceBase: string, { content, size, foreground, background }: QrSettings): string {
  return (
    `${serviceBase}${QR_PATH}?size=${size}x${size}&data=${encodeContent(content)}` +
    `&color=${foreground}&bgcolor=${background}&margin=10`
  );
}

/** A colour picker's value ("#" and six hex digits) as kept: without "#", lower case. */
export function colourFromPicker(value: string): string {
  return value.slice(1).toLowerCase();
}

/** The image formats a saved QR code may hold, by their first bytes, with the extension of each. */
const IMAGE_SIGNATURES: { extension: string; mimeType: string; matches: (bytes: Uint8Array) => boolean }[] = [
  { extension: 'jpg', mimeType: 'image/jpeg', matches: (b) => b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff },
  {
    extension: 'png',
    mimeType: 'image/png',
    matches: (b) => [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a].every((byte, i) => b[i] === byte),
  },
  { extension: 'gif', mimeType: 'image/gif', matches: (b) => String.fromCharCode(...b.subarray(0, 4)) === 'GIF8' },
  {
    extension: 'webp',
    mimeType: 'image/webp',
    matches: (b) =>
      String.fromCharCode(...b.subarray(0, 4)) === 'RIFF' && String.fromCharCode(...b.subarray(8, 12)) === 'WEBP',
  },
];

/** The extension and media type of the image `bytes` hold, or null for anything that is no such image. */
export function imageFormatOf(bytes: Uint8Array): { extension: string; mimeType: string } | null {
  const found = IMAGE_SIGNATURES.find((signature) => signature.matches(bytes));
  return found ? { extension: found.extension, mimeType: found.mimeType } : null;
}

/** "Vexa二维码_", the milliseconds since 1970 and the extension of the image's format (".jpg" for JPEG). */
export function downloadFileName(now: number, extension: string): string {
  return `Vexa二维码_${now}.${extension}`;
}

export interface QrImage {
  data: Blob;
  fileName: string;
  mimeType: string;
}

/**
 * Fetches the image at `address` for saving. Rejects when the service cannot be reached or read, answers
 * with an error status, answers with something that is not an image, or takes longer than `timeoutMs`:
 * such an answer is never saved under an image's name. The file name takes the time after the body has
 * been read and the extension of the format the body holds.
 */
export async function fetchQrImage(
  address: string,
  { fetch: fetchImpl = fetch, now = Date.now, timeoutMs = DOWNLOAD_TIMEOUT_MS } = {},
): Promise<QrImage> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(new Error(`no answer within ${timeoutMs} ms`)), timeoutMs);
  try {
    const response = await fetchImpl(address, { signal: abort.signal });
    if (!response.ok) throw new Error(`the service answered ${response.status}`);
    const body = await response.blob();
    const bytes = new Uint8Array(await body.slice(0, 12).arrayBuffer());
    const format = imageFormatOf(bytes);
    if (format === null) throw new Error(`the service answered no image (${body.type || 'no type'})`);
    return { data: body, fileName: downloadFileName(now(), format.extension), mimeType: format.mimeType };
  } finally {
    clearTimeout(timer);
  }
}
