import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { wholePng } from '../../testing/imageViews';
import { joiningPhotoPieces, packedReply } from '../../testing/hostReplies';
import { IMAGE_ENCODING_FAILED_MESSAGE, PictureRefusedError, PictureUnreadableError } from './encodeImage';
import type { ImageOutputType } from './imageSignature';
import { IMAGE_UNREADABLE_MESSAGE } from './loadImageFile';
import { type ReencodeOutcome, reencodeFile } from './reencodeFile';

const worker = vi.hoisted(() => ({ encodeFile: vi.fn(), encodesFilesOffThread: () => true }));
vi.mock('./encodeImage', async (importOriginal) => ({ ...(await importOriginal<object>()), ...worker }));
const loadImageFile = vi.hoisted(() => vi.fn());
vi.mock('./loadImageFile', async (importOriginal) => ({ ...(await importOriginal<object>()), loadImageFile }));

beforeEach(() => {
  worker.encodeFile.mockReset();
  loadImageFile.mockReset().mockRejectedValue(new Error('not a picture'));
});

afterEach(() => {
  globalThis.HostBridge = undefined;
});

// A start marker, one segment, a scan and its end: whole, as far as its structure shows.
const JPEG = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 4, 1, 2, 0xff, 0xda, 0, 2, 7, 7, 0xff, 0xd9]);
const CUT_JPEG = JPEG.slice(0, -2);
const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0]);
const BMP = new Uint8Array([0x42, 0x4d, 9, 9, 9]);
const WEBP = new Uint8Array([0x52, 0x49, 0x46, 0x46, 8, 0, 0, 0, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x20]);
const WORKER_FILE = { blob: new Blob(['from the worker']) };

type HostCall = { command: string; args: unknown; headers?: Record<string, string> };

/** A host whose convert_photo answers `answer` (a thrown value is its rejection); records the calls. */
function fakeHost(answer: () => unknown, damaged = false): HostCall[] & { checks: number } {
  const calls = Object.assign([] as HostCall[], { checks: 0 });
  globalThis.HostBridge = joiningPhotoPieces(async (command, args, options) => {
    // Judging a photo, asked apart from the conversions: counted, answered `damaged`.
    if (options?.headers?.format === 'check') {
      calls.checks++;
      return { damaged };
    }
    calls.push({ command, args, headers: options?.headers });
    return answer();
  });
  return calls;
}

const bytesOf = async (blob: Blob) => Array.from(new Uint8Array(await blob.arrayBuffer()));

describe('reencodeFile', () => {
  it('refuses at once a file that neither decoder draws, without reading it on the page', async () => {
    worker.encodeFile.mockRejectedValue(new PictureRefusedError('cut short'));
    expect(await reencodeFile(new Blob(['half a photo']), 'image/jpeg', 0.8)).toEqual({ failure: IMAGE_UNREADABLE_MESSAGE, unreadable: true });
    expect(loadImageFile).not.toHaveBeenCalled();
  });

  it('gives the page a file the worker cannot decode, whose decoder may draw it', async () => {
    worker.encodeFile.mockRejectedValue(new PictureUnreadableError('not for this decoder'));
    expect(await reencodeFile(new Blob(['<svg/>']), 'image/jpeg', 0.8)).toEqual({ failure: IMAGE_UNREADABLE_MESSAGE, unreadable: true });
    expect(loadImageFile).toHaveBeenCalledOnce();
  });

  it.each([
    ['JPEG', 'image/jpeg', new Uint8Array([0xff, 0xd8, 0xff, 0xdb, 9, 8, 7]), { quality: '0.92' }],
    ['WebP', 'image/webp', WEBP, { quality: '0.92', format: 'webp' }],
  ] as const)('has the host make a JPEG into a %s and gives its file, the worker idle', async (_, type, made, headers) => {
    const calls = fakeHost(() => made.slice().buffer);
    const outcome = await reencodeFile(new Blob([JPEG]), type, 0.92);
    if (!('blob' in outcome)) throw new Error(JSON.stringify(outcome));
    expect(outcome.blob.type).toBe(type);
    expect(await bytesOf(outcome.blob)).toEqual(Array.from(made));
    expect(calls).toHaveLength(1);
    expect(calls[0].command).toBe('convert_photo');
    expect(Array.from(calls[0].args as Uint8Array)).toEqual(Array.from(JPEG));
    expect(calls[0].headers).toEqual(headers);
    expect(worker.encodeFile).not.toHaveBeenCalled();
  });

  it("has the host make a JPEG and its copies for a preview, and shows the photo's copy first", async () => {
    const made = new Uint8Array([0xff, 0xd8, 0xff, 0xdb, 1]);
    const fileCopy = new Uint8Array([0xff, 0xd8, 0xff, 0xdb, 2, 2]);
    const originalCopy = new Uint8Array([0xff, 0xd8, 0xff, 0xdb, 3, 3, 3]);
    const calls = fakeHost(() => packedReply(made, fileCopy, originalCopy));
    const shown: Blob[] = [];
    const outcome = await reencodeFile(new Blob([JPEG]), 'image/jpeg', 0.5, 800, (copy) => shown.push(copy));
    if (!('blob' in outcome)) throw new Error(JSON.stringify(outcome));
    expect(await bytesOf(outcome.blob)).toEqual(Array.from(made));
    expect(outcome.preview && (await bytesOf(outcome.preview))).toEqual(Array.from(fileCopy));
    expect(shown).toHaveLength(1);
    expect(await bytesOf(shown[0])).toEqual(Array.from(originalCopy));
    expect(calls[0].headers).toEqual({ quality: '0.5', 'copy-side': '800' });
    expect(worker.encodeFile).not.toHaveBeenCalled();
  });

  it('has the host make a PNG into a JPEG with copies, as the compressor asks below full quality', async () => {
    const png = wholePng();
    const calls = fakeHost(() => packedReply(JPEG, JPEG, JPEG));
    const outcome = await reencodeFile(new Blob([png]), 'image/jpeg', 0.8, 800, undefined, 'compress');
    expect(outcome).toHaveProperty('preview');
    expect(Array.from(calls[0].args as Uint8Array)).toEqual(Array.from(png));
    expect(calls[0].headers).toEqual({ quality: '0.8', 'copy-side': '800', job: 'compress' });
    expect(worker.encodeFile).not.toHaveBeenCalled();
  });

  it('leaves a PNG the host leaves to the page to the worker without having the host judge it', async () => {
    const calls = fakeHost(() => {
      throw { kind: 'left', reason: 'convert_photo: a gamma of its own, which the web view corrects' };
    });
    worker.encodeFile.mockResolvedValue(WORKER_FILE);
    expect(await reencodeFile(new Blob([wholePng()]), 'image/jpeg', 0.8, 800)).toBe(WORKER_FILE);
    expect(calls).toHaveLength(1);
    expect(calls.checks).toBe(0);
  });

  it.each([
    ['a JPEG', 'image/jpeg', undefined, () => JPEG.slice().buffer, { quality: '0.7', job: 'compress' }],
    ['a WebP', 'image/webp', undefined, () => WEBP.slice().buffer, { quality: '0.7', format: 'webp', job: 'compress' }],
    ['a JPEG and its copies', 'image/jpeg', 800, () => packedReply(JPEG, JPEG, JPEG), { quality: '0.7', 'copy-side': '800', job: 'compress' }],
  ] as const)("names the tool's job to the host when it makes %s", async (_, type, previewSide, answer, headers) => {
    const calls = fakeHost(answer);
    expect(await reencodeFile(new Blob([JPEG]), type, 0.7, previewSide, undefined, 'compress')).toHaveProperty('blob');
    expect(calls.map((call) => call.headers)).toEqual([headers]);
  });

  const leftToTheWorker: [string, Uint8Array<ArrayBuffer>, ImageOutputType, number | undefined, () => unknown, boolean][] = [
    // The host finds these cut short by their structure and leaves them to the worker, which refuses them at once.
    ['a JPEG cut short', CUT_JPEG, 'image/jpeg', undefined, () => { throw { kind: 'left', reason: 'convert_photo: cut short' }; }, true],
    ['a PNG cut short', PNG, 'image/jpeg', undefined, () => { throw { kind: 'left', reason: 'convert_photo: cut short' }; }, true],
    ['a JPEG to PNG', JPEG, 'image/png', undefined, () => PNG.slice().buffer, false],
    ['a JPEG to WebP with a preview', JPEG, 'image/webp', 800, () => WEBP.slice().buffer, false],
    ['a JPEG to BMP', JPEG, 'image/bmp', undefined, () => BMP.slice().buffer, false],
    ['a JPEG the host leaves to the page', JPEG, 'image/jpeg', undefined, () => { throw { kind: 'left', reason: 'convert_photo: CMYK' }; }, true],
    ['a JPEG with copies the host leaves to the page', JPEG, 'image/jpeg', 800, () => { throw { kind: 'left', reason: 'convert_photo: CMYK' }; }, true],
  ];
  it.each(leftToTheWorker)('leaves %s to the worker', async (_, file, type, previewSide, answer, asked) => {
    const calls = fakeHost(answer);
    worker.encodeFile.mockResolvedValue(WORKER_FILE);
    expect(await reencodeFile(new Blob([file]), type, 0.8, previewSide)).toBe(WORKER_FILE);
    expect(calls).toHaveLength(asked ? 1 : 0);
    // A JPEG is judged by the host before the worker takes it.
    expect(calls.checks).toBe(file[0] === 0xff ? 1 : 0);
    expect(worker.encodeFile).toHaveBeenCalledOnce();
  });

  it.each([
    ['a JPEG to PNG, which the host does not make', 'image/png', () => PNG.slice().buffer],
    ['a JPEG the host leaves to the page', 'image/jpeg', () => { throw { kind: 'left', reason: 'convert_photo: CMYK' }; }],
  ] as const)('refuses %s when the host judges it damaged, the worker idle', async (_, type, answer) => {
    const calls = fakeHost(answer, true);
    expect(await reencodeFile(new Blob([JPEG]), type, 0.8)).toEqual({ failure: IMAGE_UNREADABLE_MESSAGE, unreadable: true });
    expect(calls.checks).toBe(1);
    expect(worker.encodeFile).not.toHaveBeenCalled();
    expect(loadImageFile).not.toHaveBeenCalled();
  });

  const damaged = () => {
    throw { kind: 'damaged', reason: 'convert_photo: the decoder warned about the file' };
  };
  const replaced = () => {
    throw { kind: 'replaced', reason: 'replaced by a newer conversion' };
  };
  const notLeftToTheWorker: [string, ImageOutputType, number | undefined, () => unknown, ReencodeOutcome][] = [
    ['a damaged JPEG', 'image/jpeg', undefined, damaged, { failure: IMAGE_UNREADABLE_MESSAGE, unreadable: true }],
    ['a damaged JPEG with copies', 'image/jpeg', 800, damaged, { failure: IMAGE_UNREADABLE_MESSAGE, unreadable: true }],
    ['a damaged JPEG to WebP', 'image/webp', undefined, damaged, { failure: IMAGE_UNREADABLE_MESSAGE, unreadable: true }],
    ['a JPEG replaced by a newer conversion', 'image/jpeg', undefined, replaced, { replaced: true }],
    ['a JPEG with copies replaced by a newer conversion', 'image/jpeg', 800, replaced, { replaced: true }],
    ['a JPEG to WebP replaced by a newer conversion', 'image/webp', undefined, replaced, { replaced: true }],
    ['a JPEG the host fails on', 'image/jpeg', undefined, () => { throw 'invalid argument `quality` of command `convert_photo`'; }, { failure: IMAGE_ENCODING_FAILED_MESSAGE }],
    ['a JPEG refused as from another page', 'image/jpeg', undefined, () => { throw { kind: 'refused', reason: 'convert_photo: only the own page' }; }, { failure: IMAGE_ENCODING_FAILED_MESSAGE }],
    ['a JPEG to WebP the host answers with a JPEG', 'image/webp', undefined, () => JPEG.slice().buffer, { failure: IMAGE_ENCODING_FAILED_MESSAGE }],
    ['a JPEG the host answers with another format', 'image/jpeg', undefined, () => BMP.slice().buffer, { failure: IMAGE_ENCODING_FAILED_MESSAGE }],
    ['a JPEG the host answers with no bytes', 'image/jpeg', undefined, () => null, { failure: IMAGE_ENCODING_FAILED_MESSAGE }],
    ['a JPEG whose copies the host does not answer', 'image/jpeg', 800, () => JPEG.slice().buffer, { failure: IMAGE_ENCODING_FAILED_MESSAGE }],
    ['a JPEG whose copies are not all JPEGs', 'image/jpeg', 800, () => packedReply(JPEG, BMP, JPEG), { failure: IMAGE_ENCODING_FAILED_MESSAGE }],
    ['a JPEG whose copies run past the reply', 'image/jpeg', 800, () => packedReply(JPEG, JPEG, JPEG).slice(0, -1), { failure: IMAGE_ENCODING_FAILED_MESSAGE }],
  ];
  it.each(notLeftToTheWorker)('refuses %s, reports the fault or drops it, without the worker', async (_, type, previewSide, answer, outcome) => {
    const calls = fakeHost(answer);
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    worker.encodeFile.mockResolvedValue(WORKER_FILE);
    expect(await reencodeFile(new Blob([JPEG]), type, 0.8, previewSide)).toEqual(outcome);
    expect(calls).toHaveLength(1);
    expect(calls.checks).toBe(0);
    expect(worker.encodeFile).not.toHaveBeenCalled();
    expect(loadImageFile).not.toHaveBeenCalled();
    // A fault is reported where a developer looks; a damaged photo is the user's to hear of, and a
    // replaced conversion nobody's: the newer one's outcome is shown.
    expect(logged).toHaveBeenCalledTimes('failure' in outcome && !('unreadable' in outcome) ? 1 : 0);
    logged.mockRestore();
  });

  it('leaves a JPEG to the worker where there is no host', async () => {
    worker.encodeFile.mockResolvedValue(WORKER_FILE);
    expect(await reencodeFile(new Blob([JPEG]), 'image/jpeg', 0.8)).toBe(WORKER_FILE);
    expect(worker.encodeFile).toHaveBeenCalledOnce();
  });
});
