// The page's side of the host: the globals that the host's start scripts define before any page script
// runs, and the host commands that the save bridge uses. Nothing else in the page names them.

/** Calls a host command by name; resolves with its answer, rejects with the host's error. */
type HostBridgeCall = (
  command: string,
  args?: unknown,
  options?: { headers?: Record<string, string> },
) => Promise<unknown>;

interface HostOsInfoFields {
  platform?: unknown;
}

declare global {
  // Defined by the host's start scripts; absent on a page without a host.
  var HostBridge: HostBridgeCall | undefined;
  var HostOsInfo: HostOsInfoFields | undefined;
}

export const SAVE_DIALOG_COMMAND = 'plugin:dialog|save';
export const WRITE_FILE_COMMAND = 'plugin:fs|write_file';

/** A named list of file extensions (without dots) offered by the save dialog. */
export interface DialogFilter {
  name: string;
  extensions: string[];
}

function bridge(): HostBridgeCall {
  const call = globalThis.HostBridge;
  if (typeof call !== 'function') throw new Error('HostBridge is not available');
  return call;
}

/** The platform name that the host reports (e.g. "linux"); throws when there is no host. */
export function hostPlatform(): string {
  const platform = globalThis.HostOsInfo?.platform;
  if (typeof platform !== 'string') throw new Error('HostOsInfo is not available');
  return platform;
}

/** Opens the native save dialog; resolves with the chosen absolute path, or null when cancelled. */
export async function hostSaveDialog(defaultPath: string, filters: DialogFilter[]): Promise<string | null> {
  const answer = await bridge()(SAVE_DIALOG_COMMAND, { options: { defaultPath, filters } });
  if (answer === null || answer === undefined) return null;
  if (typeof answer !== 'string') throw new Error('The save dialog answered no path');
  return answer;
}

/** Sixteen random hexadecimal digits: the name of a file sent in pieces. */
const freshId = () => Array.from(crypto.getRandomValues(new Uint8Array(8)), (byte) => byte.toString(16).padStart(2, '0')).join('');

/**
 * The most bytes one write call carries. The web view copies a call's body on the page's thread, 6-9 ms a
 * MiB: an 18.6 MB PNG held it 116-165 ms on a quiet machine, a 12-megapixel BMP longer. A larger file goes
 * in pieces of this size, one call after another, which the host writes to the file's temporary as they
 * come and puts in place once the last has come, as it writes one call's bytes: a save broken off
 * part-way leaves the old file.
 */
export const WRITE_PIECE_BYTES = 4 << 20;

/** Writes `bytes` to `path` (a path the save dialog answered), replacing any old content. */
export async function hostWriteFile(path: string, bytes: Uint8Array): Promise<void> {
  const call = bridge();
  // The "options" header carries what encoding absent options gives, so the host's defaults hold.
  const headers = { path: encodeURIComponent(path), options: 'undefined' };
  if (bytes.byteLength <= WRITE_PIECE_BYTES) {
    await call(WRITE_FILE_COMMAND, bytes, { headers });
    return;
  }
  const id = freshId();
  const total = String(bytes.byteLength);
  for (let offset = 0; offset < bytes.byteLength; offset += WRITE_PIECE_BYTES) {
    const piece = bytes.subarray(offset, offset + WRITE_PIECE_BYTES);
    await call(WRITE_FILE_COMMAND, piece, { headers: { ...headers, 'write-id': id, 'write-offset': String(offset), 'write-total': total } });
  }
}

export const CONVERT_PHOTO_COMMAND = 'convert_photo';
export const PHOTO_PIECE_COMMAND = 'photo_piece';
export const SAVE_HELD_FILE_COMMAND = 'save_held_file';
export const WRITE_HELD_FILE_COMMAND = 'write_held_file';
export const DROP_HELD_FILE_COMMAND = 'drop_held_file';

/** Whether the page runs in the program's window, with the host's commands at hand. */
export function hostPresent(): boolean {
  return typeof globalThis.HostBridge === 'function';
}

/**
 * Why one of the program's photo commands did not do what the page asked, where that is no fault: a photo
 * `left` to the page's own decoder, a photo the host's decoder found `damaged` (the page refuses it too),
 * a call `refused` (a file the host no longer keeps), or a conversion `replaced` by a newer one of the
 * same job (`PhotoJob`). Any other rejection of those commands is a fault.
 */
export class HostRefusal extends Error {
  constructor(
    readonly kind: HostRefusalKind,
    readonly reason: string,
  ) {
    super(reason);
    this.name = 'HostRefusal';
  }
}

const REFUSAL_KINDS = ['left', 'damaged', 'refused', 'replaced'] as const;
export type HostRefusalKind = (typeof REFUSAL_KINDS)[number];

const isRefusalKind = (kind: unknown): kind is HostRefusalKind => REFUSAL_KINDS.includes(kind as HostRefusalKind);

/** The host's rejection of a photo command as a `HostRefusal` when it is one, otherwise as the fault it is. */
function rejectionOf(error: unknown): Error {
  if (typeof error === 'object' && error !== null) {
    const { kind, reason } = error as { kind?: unknown; reason?: unknown };
    if (isRefusalKind(kind) && typeof reason === 'string') return new HostRefusal(kind, reason);
  }
  return new Error(typeof error === 'string' ? error : `The host failed: ${JSON.stringify(error)}`);
}

/** Calls one of the program's photo commands; rejects with a `HostRefusal` or with the fault. */
async function photoCommand(command: string, args: unknown, headers?: Record<string, string>): Promise<unknown> {
  try {
    return await bridge()(command, args, headers ? { headers } : undefined);
  } catch (error) {
    throw rejectionOf(error);
  }
}

/**
 * The most bytes one piece of a photo sent to the host carries (`hostSendPhoto`). Read whole and sent in
 * one call, a 27 MiB PNG held the window about a second (fresh large buffers on the page's side, and the
 * web view copying the body); in pieces, each read while the one before is on its way, about a quarter.
 */
export const PHOTO_PIECE_BYTES = 2 << 20;

/** A photo sent to the host (`hostSendPhoto`), for one of the photo commands to take. */
export interface SentPhoto {
  sent: string;
}

/**
 * As many photos as the host keeps under way for one page (it lets go of the oldest for a newer one): a
 * photo waits to be sent while that many are sent and not yet named to a command (a collage's pick of
 * thirty photos sends them four at a time).
 */
export const PHOTOS_SENT_AT_ONCE = 4;

let photosUnderWay = 0;
const waitingToSend: (() => void)[] = [];
/** How to free the place of each photo sent and not yet named to a command, by its id. */
const placesOfSent = new Map<string, () => void>();

/** A place among the `PHOTOS_SENT_AT_ONCE` photos under way, once one is free; resolves with how to free it. */
async function placeToSend(): Promise<() => void> {
  if (photosUnderWay < PHOTOS_SENT_AT_ONCE) photosUnderWay++;
  // A freed place passes straight to the photo that waited longest.
  else await new Promise<void>((resolve) => waitingToSend.push(resolve));
  let freed = false;
  return () => {
    if (freed) return;
    freed = true;
    const next = waitingToSend.shift();
    if (next) next();
    else photosUnderWay--;
  };
}

/**
 * Sends the photo `file` to the host in pieces of `PHOTO_PIECE_BYTES`, one call after another, each read
 * from the file while the one before is on its way, once fewer than `PHOTOS_SENT_AT_ONCE` photos are under
 * way; the host joins them, and the first photo command given the resolved `SentPhoto` takes the photo
 * (one command each: send it again for another; a photo sent is to be named to a command). Rejects as the
 * photo commands do: with a `HostRefusal` of kind `left` for a photo larger than the host takes.
 */
export async function hostSendPhoto(file: Blob): Promise<SentPhoto> {
  const free = await placeToSend();
  const id = freshId();
  const total = String(file.size);
  const read = (offset: number) => file.slice(offset, offset + PHOTO_PIECE_BYTES).arrayBuffer();
  try {
    let next = read(0);
    for (let offset = 0; offset < file.size; offset += PHOTO_PIECE_BYTES) {
      const piece = new Uint8Array(await next);
      if (offset + PHOTO_PIECE_BYTES < file.size) next = read(offset + PHOTO_PIECE_BYTES);
      await photoCommand(PHOTO_PIECE_COMMAND, piece, { 'photo-id': id, 'photo-offset': String(offset), 'photo-total': total });
    }
  } catch (error) {
    free();
    throw error;
  }
  placesOfSent.set(id, free);
  return { sent: id };
}

/**
 * Calls a photo command on the sent photo `photo`: no body, the photo named by the header "photo-id". The
 * call goes out at once and the host takes the photo as it routes it, before any piece sent after it, so
 * the photo's place is free from here.
 */
function onSentPhoto(photo: SentPhoto, headers: Record<string, string>): Promise<unknown> {
  const answer = photoCommand(CONVERT_PHOTO_COMMAND, new Uint8Array(0), { ...headers, 'photo-id': photo.sent });
  placesOfSent.get(photo.sent)?.();
  placesOfSent.delete(photo.sent);
  return answer;
}

/**
 * The page's name for what a conversion is for, such as one tool's conversions: the host stops a
 * conversion of a job once a newer one of the same job starts, and rejects it with a `HostRefusal` of kind
 * `replaced`. Without one, a conversion runs to its end.
 */
export type PhotoJob = string;

/** `headers` with the header "job" naming `job`, when there is one. */
function withJob(headers: Record<string, string>, job: PhotoJob | undefined): Record<string, string> {
  return job === undefined ? headers : { ...headers, job };
}

/**
 * Has the host make the JPEG or PNG photo `photo` into a new JPEG (or with `format` a WebP) at `quality` (0 to 1,
 * as a canvas takes it), its colour profile and EXIF orientation applied; resolves with the new file's
 * bytes. Rejects with a `HostRefusal` for a photo left to the page or damaged, or replaced in its `job`.
 */
export async function hostConvertPhoto(photo: SentPhoto, quality: number, format?: 'webp', job?: PhotoJob): Promise<ArrayBuffer> {
  const headers: Record<string, string> = withJob({ quality: String(quality) }, job);
  if (format) headers.format = format;
  const answer = await onSentPhoto(photo, headers);
  if (!(answer instanceof ArrayBuffer)) throw new Error('The host answered no file');
  return answer;
}

/**
 * Has the host judge the JPEG photo `photo` as a conversion would, without converting it: resolves with
 * whether its decoder finds the photo damaged (coded data breaking off or running out before the picture
 * its header states is whole), which the web view's decoder would draw with grey where data is missing.
 * Rejects with the fault when the host gives no judgement.
 */
export async function hostPhotoDamaged(photo: SentPhoto): Promise<boolean> {
  const answer = (await onSentPhoto(photo, { format: 'check' })) as { damaged?: unknown } | null;
  if (typeof answer?.damaged !== 'boolean') throw new Error('The host gave no judgement');
  return answer.damaged;
}

/** A new JPEG with its copy and the photo's, scaled down to fit the side asked for. */
export interface PhotoWithCopies {
  file: Uint8Array<ArrayBuffer>;
  fileCopy: Uint8Array<ArrayBuffer>;
  originalCopy: Uint8Array<ArrayBuffer>;
}

/** The files of a packed reply, each after its length in four bytes (most significant first); null when they do not fill it exactly. */
export function unpackedFiles(reply: ArrayBuffer): Uint8Array<ArrayBuffer>[] | null {
  const view = new DataView(reply);
  const files: Uint8Array<ArrayBuffer>[] = [];
  let at = 0;
  while (at + 4 <= reply.byteLength) {
    const size = view.getUint32(at);
    if (at + 4 + size > reply.byteLength) return null;
    files.push(new Uint8Array(reply, at + 4, size));
    at += 4 + size;
  }
  return at === reply.byteLength ? files : null;
}

/**
 * `hostConvertPhoto` as a JPEG, with copies of the new file and of the photo scaled down to fit `copySide`
 * × `copySide`, which the host answers packed (`unpackedFiles`). Rejects as `hostConvertPhoto` does.
 */
export async function hostConvertPhotoWithCopies(photo: SentPhoto, quality: number, copySide: number, job?: PhotoJob): Promise<PhotoWithCopies> {
  const answer = await onSentPhoto(photo, withJob({ quality: String(quality), 'copy-side': String(copySide) }, job));
  const files = answer instanceof ArrayBuffer ? unpackedFiles(answer) : null;
  if (files?.length !== 3) throw new Error('The host answered no file and copies');
  const [file, fileCopy, originalCopy] = files;
  return { file, fileCopy, originalCopy };
}

/** A photo's preview as the host makes it: the photo's size upright, and the preview, a small JPEG. */
export interface PhotoPreview {
  width: number;
  height: number;
  file: Uint8Array<ArrayBuffer>;
}

/**
 * Has the host show the JPEG photo `photo` at `side` × `side` pixels (never enlarged): decoded at the
 * smallest of its decoder's cheap scales not below that side, its colour profile and EXIF orientation
 * applied as `hostConvertPhoto` applies them, and scaled down to fit; answered after the photo's own
 * upright size (`unpackedFiles`). Rejects as `hostConvertPhoto` does.
 */
export async function hostPhotoPreview(photo: SentPhoto, side: number, job?: PhotoJob): Promise<PhotoPreview> {
  const answer = await onSentPhoto(photo, withJob({ format: 'preview', 'copy-side': String(side) }, job));
  const files = answer instanceof ArrayBuffer ? unpackedFiles(answer) : null;
  if (files?.length !== 2 || files[0].byteLength !== 8) throw new Error('The host answered no preview');
  const size = new DataView(files[0].buffer, files[0].byteOffset, 8);
  return { width: size.getUint32(0), height: size.getUint32(4), file: files[1] };
}

/** A file the host made and keeps for the page: the host's id for it and its size in bytes. */
export interface HeldFile {
  held: string;
  size: number;
}

/** Whether `value` is a file the host keeps, as its photo commands answer one. */
export function isHeldFile(value: unknown): value is HeldFile {
  const { held, size } = (value ?? {}) as Partial<HeldFile>;
  return typeof held === 'string' && typeof size === 'number';
}

/**
 * Has the host make the JPEG or PNG photo `photo` into a BMP or a PNG (`format`), a JPEG's colour profile
 * and EXIF orientation applied, and keep it until the page drops it (`hostDropHeldFile`; the host keeps the
 * last four at most, and lets go of them all when the page is replaced); resolves with the kept file, whose
 * bytes stay in the host. Rejects as `hostConvertPhoto` does.
 */
export async function hostHoldPhoto(photo: SentPhoto, format: 'bmp' | 'png', job?: PhotoJob): Promise<HeldFile> {
  const answer = (await onSentPhoto(photo, withJob({ format }, job))) as Partial<HeldFile> | null;
  if (typeof answer?.held !== 'string' || typeof answer.size !== 'number') throw new Error('The host kept no file');
  return { held: answer.held, size: answer.size };
}

/** A part of a photo turned upright, in its own whole pixels from its top-left corner. */
export interface PhotoRegion {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * Has the host cut `region` out of the JPEG or PNG photo `photo` as it is shown (a JPEG's colour profile and
 * EXIF orientation applied) and write it as a PNG, which it keeps as `hostHoldPhoto` keeps a file.
 * Rejects as `hostConvertPhoto` does.
 */
export async function hostHoldPhotoCrop(photo: SentPhoto, region: PhotoRegion, job?: PhotoJob): Promise<HeldFile> {
  const crop = [region.x, region.y, region.width, region.height].join(',');
  const answer = await onSentPhoto(photo, withJob({ format: 'png', crop }, job));
  if (!isHeldFile(answer)) throw new Error('The host kept no file');
  return { held: answer.held, size: answer.size };
}

/**
 * Has the host write the kept file `file` into the downloads folder as a link's download is saved there,
 * under `fileName` or, when taken, a free name beside it; rejects when it was not written (a `HostRefusal`
 * when the host no longer keeps the file).
 */
export async function hostSaveHeldFile(file: HeldFile, fileName: string): Promise<void> {
  await photoCommand(SAVE_HELD_FILE_COMMAND, { held: file.held, name: fileName });
}

/**
 * Has the host write the kept file `file` to `path` (a path the save dialog answered), replacing any old
 * content as `hostWriteFile` does, without its bytes crossing the bridge; the file stays kept. Rejects
 * when it was not written (a `HostRefusal` when the host no longer keeps the file).
 */
export async function hostWriteHeldFile(file: HeldFile, path: string): Promise<void> {
  await photoCommand(WRITE_HELD_FILE_COMMAND, { held: file.held, path });
}

/** Lets the host drop the kept file `file`; one it no longer keeps, or no host, is no matter. */
export function hostDropHeldFile(file: HeldFile): void {
  globalThis.HostBridge?.(DROP_HELD_FILE_COMMAND, { held: file.held }).catch(() => undefined);
}

/**
 * Calls one of the program's own commands (scan_media_file, save_to_photos); only the save rules kept for
 * other platforms send them (platform_rules/otherPlatformSaves.ts).
 */
export function hostCommand(command: string, args: Record<string, unknown>): Promise<unknown> {
  return bridge()(command, args);
}
