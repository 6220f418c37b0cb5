// The save bridge's rows for the platforms the same page was written for besides this one. Kept because
// the page knows these platform names and answers each as before; none acts on a Linux path: the host
// here always reports "linux", which HelperSave answers itself, so saveImage never reaches this table.
import { hostCommand } from '../host';
import { chooseAndWrite, DEFAULT_MIME_TYPE, reportOutcome, type SaveOptions, saveWithDialog, toBytes } from '../saveDialog';

type SavePath = (options: SaveOptions) => Promise<void>;

/**
 * Phones: the dialog path with the five-extension filter, then a media scan of the written file so that
 * the gallery shows it; a failed scan is only warned of on the console.
 */
function saveWithDialogAndScan(options: SaveOptions): Promise<void> {
  return reportOutcome(options, async () => {
    const path = await chooseAndWrite(await toBytes(options.data), options, false);
    try {
      await hostCommand('scan_media_file', { path });
    } catch (error) {
      console.warn('Media scan failed:', error);
    }
  });
}

/**
 * The photo library: the bytes go to the host's `save_to_photos` as numbers with name and type; when it
 * fails for any reason, the dialog path with the five-extension filter takes the same bytes.
 */
function saveToPhotos(options: SaveOptions): Promise<void> {
  return reportOutcome(options, async () => {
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
  });
}

/** The save path of each other platform name the page knows. */
const OTHER_PLATFORM_SAVES: Readonly<Record<string, SavePath>> = {
  // Writes BMP as this platform does.
  windows: (options) => saveWithDialog(options, true),
  macos: (options) => saveWithDialog(options, false),
  android: saveWithDialogAndScan,
  ios: saveToPhotos,
};

/** The save path kept for `platform`, another platform's name; undefined for any name it does not know. */
export function otherPlatformSave(platform: string): SavePath | undefined {
  return Object.hasOwn(OTHER_PLATFORM_SAVES, platform) ? OTHER_PLATFORM_SAVES[platform] : undefined;
}
