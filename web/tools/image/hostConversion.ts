import {
  type HeldFile,
  HostRefusal,
  type PhotoJob,
  type PhotoPreview,
  type PhotoRegion,
  hostConvertPhoto,
  hostConvertPhotoWithCopies,
  hostHoldPhoto,
  hostHoldPhotoCrop,
  hostPhotoDamaged,
  hostPhotoPreview,
  hostPresent,
  hostSendPhoto,
  type SentPhoto,
} from '../../shell/host';
import { type HeldPicture, holdPicture, holdPictureShownAs, PictureRefusedError, screenPixels } from './encodeImage';
import { type ImageOutputType, sniffImageType } from './imageSignature';

/**
 * Why the host made nothing: the photo is `left` to the page's worker (no host, not a JPEG, a format or
 * photo the host leaves to the page), the host's decoder found it `damaged` (the page refuses it, never
 * converting it in its worker), the conversion was `replaced` by a newer one of its job (whose outcome the
 * page shows instead, so this one is neither reported nor done again in the worker), or the host's command
 * `failed` (a fault, to be reported, not hidden).
 */
export type HostNotMade = { kind: 'left' } | { kind: 'damaged'; reason: string } | { kind: 'replaced' } | { kind: 'failed'; reason: string };

/** What the host made: the new file and, when asked for, its copy and the photo's, scaled down. */
export type HostConversion = { kind: 'made'; blob: Blob; copies?: { file: Blob; original: Blob } } | HostNotMade;

/** A file the host made and keeps. */
export type HostHeld = { kind: 'held'; file: HeldFile } | HostNotMade;

const LEFT: HostNotMade = { kind: 'left' };
const REPLACED: HostNotMade = { kind: 'replaced' };

const isOfType = (bytes: Uint8Array, type: ImageOutputType) => sniffImageType(bytes.subarray(0, 16)) === type;
/** What the host converts: JPEG and PNG photos. It judges only a JPEG for damage (`damagedOnHost`). */
const CONVERTED: readonly ImageOutputType[] = ['image/jpeg', 'image/png'];
const JUDGED: readonly ImageOutputType[] = ['image/jpeg'];

/**
 * `file` sent to the host (`hostSendPhoto`) when the page runs in the program's window and `file` is of one
 * of `types` by its first bytes; null otherwise. Rejects as the photo commands do. The host leaves a file
 * cut short to the page (a `HostRefusal` of kind `left`), whose worker refuses it at once.
 */
async function photoForHost(file: Blob, types: readonly ImageOutputType[] = CONVERTED): Promise<SentPhoto | null> {
  if (!hostPresent()) return null;
  const type = sniffImageType(new Uint8Array(await file.slice(0, 16).arrayBuffer()));
  if (!type || !types.includes(type)) return null;
  return hostSendPhoto(file);
}

/** The host's rejection as what the page does next. */
function notMade(error: unknown): HostNotMade {
  if (error instanceof HostRefusal) {
    if (error.kind === 'left') return LEFT;
    if (error.kind === 'damaged') return { kind: 'damaged', reason: error.reason };
    if (error.kind === 'replaced') return REPLACED;
  }
  return { kind: 'failed', reason: error instanceof Error ? error.message : String(error) };
}

/** The host's made file, or a fault when the bytes are not of `type`. */
function made(bytes: Uint8Array<ArrayBuffer>, type: ImageOutputType): Blob | null {
  return isOfType(bytes, type) ? new Blob([bytes], { type }) : null;
}

const wrongFile = (type: ImageOutputType): HostNotMade => ({ kind: 'failed', reason: `The host answered a file that is not ${type}` });

/**
 * Whether the host's decoder finds `file`, a JPEG, damaged, as a conversion by the host would refuse it,
 * where the page runs in the program's window: a JPEG cut inside its data that still ends in an end
 * marker, or whose header states more pixels than its data holds, which the web view's decoder draws with
 * grey where data is missing (a header stating 8000 × 8000 over a 1200 × 900 photo: a minute's decoding and
 * a gigabyte on the way). The host reads the photo at an eighth of its size, a few tens of milliseconds for
 * a phone photo, so that a photo the page decodes itself is judged as one the host converts. False
 * everywhere else: a file cut short (the worker refuses it at once), other files, and when the host gives
 * no judgement (a fault, logged).
 */
export async function damagedOnHost(file: Blob): Promise<boolean> {
  try {
    const photo = await photoForHost(file, JUDGED);
    return photo ? await hostPhotoDamaged(photo) : false;
  } catch (error) {
    // A photo the host leaves to the page is not judged there: no fault.
    if (!(error instanceof HostRefusal && error.kind === 'left')) console.error('The host did not judge a photo:', error);
    return false;
  }
}

/**
 * `holdPicture` of `file` once the host has judged it (`damagedOnHost`): a damaged photo is refused with
 * `PictureRefusedError` before the worker decodes any of it.
 */
export function holdJudgedPicture(file: Blob, copySide?: number, shownSide?: number): Promise<HeldPicture> {
  // Without a host, handed on at once, as before.
  if (!hostPresent()) return holdPicture(file, copySide, shownSide);
  return damagedOnHost(file).then((damaged) => {
    if (damaged) throw new PictureRefusedError('The decoder finds the photo damaged');
    return holdPicture(file, copySide, shownSide);
  });
}

/**
 * `holdJudgedPicture` for a picture shown only scaled down, to fit `copySide` CSS pixels of this screen
 * (the collage's photos): where the page runs in the program's window and `file` is a JPEG larger than
 * that, the host decodes it at about that size, a fraction of a whole decode (which the web view's decoder
 * takes 2-3 × Chromium's time for), and judges it as it goes; the copy and the thumbnail are made from that
 * (`holdPictureShownAs`), while the scene worker decodes the photo whole for a save. Its colour profile
 * and orientation are applied as the web view applies them to the whole photo. A photo the host finds
 * damaged is refused; anything else the host leaves to the page or fails at, and a photo no larger than
 * its copy (whose copy is the photo itself), goes to the worker as in `holdPicture`.
 */
export function holdPreviewedPicture(file: Blob, copySide: number, shownSide?: number): Promise<HeldPicture> {
  // Without a host, handed on at once, as before.
  if (!hostPresent()) return holdPicture(file, copySide, shownSide);
  return previewedOnHost(file, copySide, shownSide);
}

/** `holdPreviewedPicture` where there is a host. */
async function previewedOnHost(file: Blob, copySide: number, shownSide?: number): Promise<HeldPicture> {
  const side = screenPixels(copySide);
  let preview: PhotoPreview;
  try {
    // The host previews a JPEG alone.
    const photo = await photoForHost(file, ['image/jpeg']);
    if (!photo) return holdPicture(file, copySide, shownSide);
    preview = await hostPhotoPreview(photo, side);
  } catch (error) {
    const outcome = notMade(error);
    if (outcome.kind === 'damaged') throw new PictureRefusedError(outcome.reason);
    if (outcome.kind === 'failed') console.error('The host made no preview:', outcome.reason);
    return holdPicture(file, copySide, shownSide);
  }
  if (Math.max(preview.width, preview.height) <= side) return holdPicture(file, copySide, shownSide);
  if (!isOfType(preview.file, 'image/jpeg')) {
    console.error('The host answered a preview that is not a JPEG');
    return holdPicture(file, copySide, shownSide);
  }
  return holdPictureShownAs(file, { width: preview.width, height: preview.height }, new Blob([preview.file], { type: 'image/jpeg' }), shownSide);
}

/**
 * `file` made into a BMP or PNG (`type`) that the host keeps, when the page runs in the program's window
 * and `file` is a JPEG or PNG: a 12-megapixel photo's BMP is 36 MB and its PNG 20-40 MB, which the bridge
 * carries to the page slower than the worker makes a BMP, so it stays in the host and is saved from there
 * (`hostSaveHeldFile`). As `convertOnHost`, a JPEG's colours are taken to sRGB and the photo turned
 * upright, and a PNG is read as the page's reader reads it; a BMP lays transparency on white, a PNG keeps
 * it. A newer conversion of `job` replaces this one.
 */
export async function holdOnHost(file: Blob, type: 'image/bmp' | 'image/png', job?: PhotoJob): Promise<HostHeld> {
  try {
    const photo = await photoForHost(file);
    return photo ? { kind: 'held', file: await hostHoldPhoto(photo, type === 'image/bmp' ? 'bmp' : 'png', job) } : LEFT;
  } catch (error) {
    return notMade(error);
  }
}

/**
 * `region` of `file` (of the photo turned upright, in its own pixels) made into a PNG that the host keeps,
 * when the page runs in the program's window and `file` is a JPEG or a PNG: the page's PNG writer deflates through
 * the web view's stream, several seconds for a phone photo's crop, where the host's takes a fraction of a
 * second, and the file is then written from the host (`hostWriteHeldFile`) without crossing the bridge. As
 * `convertOnHost`, the colours are taken to sRGB and the photo turned upright, as the page shows it; a
 * newer crop of `job` replaces this one.
 */
export async function cropOnHost(file: Blob, region: PhotoRegion, job?: PhotoJob): Promise<HostHeld> {
  try {
    const photo = await photoForHost(file);
    return photo ? { kind: 'held', file: await hostHoldPhotoCrop(photo, region, job) } : LEFT;
  } catch (error) {
    return notMade(error);
  }
}

/**
 * `file` made into a new JPEG or WebP at `quality` by the host, when the page runs in the program's window
 * and `file` is a JPEG or PNG: the web view's JPEG decoder takes about 2.6 × Chromium's time for a
 * 12-megapixel photo and the page's PNG reader inflates at about half a native zlib's pace, the host's
 * libjpeg-turbo and libpng a fraction of it (and its libwebp runs natively, not as WebAssembly), and only
 * the files cross the bridge. The host takes a JPEG's colours from its colour profile to sRGB and turns it
 * upright, as the web view shows it, and reads a PNG as the page's reader does (laid on white for a JPEG);
 * with `copySide` (a JPEG only), it also scales the new file and the photo down to fit that many pixels
 * each way. A newer conversion of `job` replaces this one.
 */
export async function convertOnHost(file: Blob, type: ImageOutputType, quality: number, copySide?: number, job?: PhotoJob): Promise<HostConversion> {
  if (type !== 'image/jpeg' && (type !== 'image/webp' || copySide !== undefined)) return LEFT;
  try {
    const photo = await photoForHost(file);
    if (!photo) return LEFT;
    if (copySide === undefined) {
      const blob = made(new Uint8Array(await hostConvertPhoto(photo, quality, type === 'image/webp' ? 'webp' : undefined, job)), type);
      return blob ? { kind: 'made', blob } : wrongFile(type);
    }
    const files = await hostConvertPhotoWithCopies(photo, quality, copySide, job);
    const [blob, fileCopy, originalCopy] = [files.file, files.fileCopy, files.originalCopy].map((bytes) => made(bytes, type));
    return blob && fileCopy && originalCopy ? { kind: 'made', blob, copies: { file: fileCopy, original: originalCopy } } : wrongFile(type);
  } catch (error) {
    return notMade(error);
  }
}
