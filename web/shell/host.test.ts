import { afterEach, describe, expect, it } from 'vitest';
import { fakeHost, packedReply } from '../testing/hostReplies';
import { HostRefusal, hostConvertPhoto, hostConvertPhotoWithCopies, hostHoldPhoto, hostPhotoPreview, hostWriteHeldFile } from './host';

afterEach(() => {
  globalThis.HostBridge = undefined;
});

const PHOTO = new Uint8Array([0xff, 0xd8, 0xff, 0xd9]);
// Three empty files, each after its length in four bytes, as the host packs a reply with copies.
const packedThree = () => new Uint8Array(12).buffer;

describe('the photo commands', () => {
  it.each([
    ['a JPEG', () => hostConvertPhoto(PHOTO, 0.5, undefined, 'compress'), () => new ArrayBuffer(2), { quality: '0.5', job: 'compress' }],
    ['a WebP', () => hostConvertPhoto(PHOTO, 0.5, 'webp', 'convert'), () => new ArrayBuffer(2), { quality: '0.5', format: 'webp', job: 'convert' }],
    ['a JPEG with copies', () => hostConvertPhotoWithCopies(PHOTO, 0.5, 800, 'compress'), packedThree, { quality: '0.5', 'copy-side': '800', job: 'compress' }],
    ['a kept BMP', () => hostHoldPhoto(PHOTO, 'bmp', 'convert'), () => ({ held: '1', size: 54 }), { format: 'bmp', job: 'convert' }],
    ['a kept PNG', () => hostHoldPhoto(PHOTO, 'png', 'convert'), () => ({ held: '1', size: 57 }), { format: 'png', job: 'convert' }],
    ['a JPEG of no job', () => hostConvertPhoto(PHOTO, 0.5), () => new ArrayBuffer(2), { quality: '0.5' }],
    ['a kept BMP of no job', () => hostHoldPhoto(PHOTO, 'bmp'), () => ({ held: '1', size: 54 }), { format: 'bmp' }],
  ])('name the job, where there is one, of %s', async (_, convert, answer, headers) => {
    const calls = fakeHost(answer);
    await convert();
    expect(calls).toEqual([{ command: 'convert_photo', headers }]);
  });

  it.each([
    ['left', { kind: 'left', reason: 'CMYK' }],
    ['damaged', { kind: 'damaged', reason: 'the decoder warned' }],
    ['refused', { kind: 'refused', reason: 'no such file' }],
    ['replaced', { kind: 'replaced', reason: 'replaced by a newer conversion' }],
  ])('reject with a refusal of kind %s, which is no fault', async (kind, rejection) => {
    fakeHost(() => {
      throw rejection;
    });
    const error = await hostConvertPhoto(PHOTO, 0.5, undefined, 'compress').catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(HostRefusal);
    expect(error).toMatchObject({ kind, message: rejection.reason });
  });

  it.each([
    ['a message', 'invalid argument `quality` of command `convert_photo`', 'invalid argument `quality` of command `convert_photo`'],
    ['a kind it does not know', { kind: 'stopped', reason: 'gone' }, 'The host failed: {"kind":"stopped","reason":"gone"}'],
    ['a known kind without its reason', { kind: 'replaced' }, 'The host failed: {"kind":"replaced"}'],
  ])('reject with the fault for %s', async (_, rejection, message) => {
    fakeHost(() => {
      throw rejection;
    });
    const error = await hostConvertPhoto(PHOTO, 0.5).catch((caught: unknown) => caught);
    expect(error).not.toBeInstanceOf(HostRefusal);
    expect(error).toEqual(new Error(message));
  });

  it('write a kept file to the chosen path, and tell a file no longer kept from a fault', async () => {
    const calls = fakeHost(() => null);
    await hostWriteHeldFile({ held: 'ab12', size: 9 }, '/home/me/Pictures/crop.png');
    expect(calls).toEqual([{ command: 'write_held_file', args: { held: 'ab12', path: '/home/me/Pictures/crop.png' } }]);
    fakeHost(() => {
      throw { kind: 'refused', reason: 'write_held_file: no such file is kept' };
    });
    await expect(hostWriteHeldFile({ held: 'ab12', size: 9 }, '/p.png')).rejects.toMatchObject({ kind: 'refused' });
    fakeHost(() => {
      throw 'write_held_file: cannot write /p.png';
    });
    await expect(hostWriteHeldFile({ held: 'ab12', size: 9 }, '/p.png')).rejects.not.toBeInstanceOf(HostRefusal);
  });
});

describe('hostPhotoPreview', () => {
  it("reads the photo's upright size and the preview after it, and takes no other answer for one", async () => {
    const size = new Uint8Array([0, 0, 0x0b, 0xb8, 0, 0, 0x0f, 0xa0]);
    const preview = new Uint8Array([0xff, 0xd8, 0xff, 0xd9]);
    const calls = fakeHost(() => packedReply(size, preview));
    const made = await hostPhotoPreview(PHOTO, 1024, 'slot 1');
    expect([made.width, made.height, Array.from(made.file)]).toEqual([3000, 4000, Array.from(preview)]);
    expect(calls).toEqual([{ command: 'convert_photo', headers: { format: 'preview', 'copy-side': '1024', job: 'slot 1' } }]);
    for (const answer of [packedReply(preview), packedReply(size.subarray(0, 4), preview), packedReply(size, preview, preview), 'bytes']) {
      fakeHost(() => answer);
      await expect(hostPhotoPreview(PHOTO, 1024)).rejects.toThrow('no preview');
    }
  });
});
