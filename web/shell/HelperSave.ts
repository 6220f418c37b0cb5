// The image save bridge: the one way the page writes a file through the host. On the desktop the user
// picks a place in the host's native save dialog and the host writes the bytes there; on a page without
// a host the data goes to the web view's link download instead. Nothing here ever throws at the caller.
// What the bridge does only for other platforms is kept apart, in platform_rules/otherPlatformSaves.ts.
import { downloadViaLink } from './linkDownload';
import { otherPlatformSave } from './platform_rules/otherPlatformSaves';
import { DEFAULT_MIME_TYPE, isArrayBuffer, isBlob, madeData, reportOutcome, SAVE_CANCELLED, type SaveOptions, type SaveRequest, saveWithDialog } from './saveDialog';

export { extensionOfData, imageFilter, PICTURE_NOT_MADE, type SaveOptions, type SaveRequest, saveWithDialog, toBytes } from './saveDialog';

let platformModule: Promise<typeof import('./platform')> | undefined;

/**
 * The platform name the host reports ("linux" here; other platforms' names elsewhere), or "web" when the
 * page runs without a host. Loads the small platform module on first use.
 */
export async function getPlatform(): Promise<string> {
  try {
    platformModule ??= import('./platform');
    return (await platformModule).platform();
  } catch {
    return 'web';
  }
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
export function saveViaDownload(options: SaveOptions): Promise<void> {
  return reportOutcome(options, async () =>
    downloadViaLink(await toBlob(options.data, options.mimeType ?? DEFAULT_MIME_TYPE), options.fileName),
  );
}

/** What the user is told of a save that ended without a file: the reason the host or the page gave. */
export function saveFailedMessage(reason: string): string {
  return `保存失败，文件未能保存：${reason}`;
}

/**
 * The outcome for a caller that gave no `onError`: a cancel is the user's own choice and says nothing;
 * any other failure is told through the page's alert (the host's message box), never swallowed.
 */
export function reportSaveFailure(error: unknown): void {
  const reason = error instanceof Error ? error.message : String(error);
  if (reason !== SAVE_CANCELLED) window.alert(saveFailedMessage(reason));
}

/**
 * Saves an image through the host and reports the outcome through `onSuccess` / `onError`; without an
 * `onError`, a failure other than a cancel is told to the user through the page's alert. On "linux" the
 * native save dialog offers "Images" (png, jpg, jpeg, gif, webp, bmp) and the host writes the bytes
 * unchanged; on a page without a host the data is downloaded. Data still being made is awaited after
 * the dialog (see `saveWithDialog`). The promise never rejects (unless a callback throws); callers need
 * not await it.
 */
export async function saveImage(given: SaveRequest): Promise<void> {
  const request = { ...given, onError: given.onError ?? reportSaveFailure };
  const platform = await getPlatform();
  console.log('Platform:', platform);
  if (platform === 'linux') return saveWithDialog(request, true);
  // The other paths take the bytes first.
  let options: SaveOptions;
  try {
    options = await madeData(request);
  } catch (error) {
    request.onError(error);
    return;
  }
  const otherPlatform = otherPlatformSave(platform);
  return otherPlatform ? otherPlatform(options) : saveViaDownload(options);
}
