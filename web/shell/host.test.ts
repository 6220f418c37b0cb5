import { afterEach, describe, expect, it } from 'vitest';
import { fakeHost, packedReply } from '../testing/hostReplies';
import {
  HostRefusal,
  hostConvertPhoto,
  hostConvertPhotoWithCopies,
  hostHoldPhoto,
  hostPhotoPreview,
  hostSendPhoto,
  hostWriteHeldFile,
  PHOTO_PIECE_BYTES,
  PHOTOS_SENT_AT_ONCE,
} from './host';

afterEach(() => {
  globalThis.HostBridge = undefined;
});

const PHOTO = new Uint8Array([0xff, 0xd8, 0xff, 0xd9]);
/** PHOTO sent to the stand-in host, as the page sends a photo before its command. */
const sent = () => hostSendPhoto(new Blob([PHOTO]));
// Three empty files, each after its length in four bytes, as the host packs a reply with copies.
const packedThree = () => new Uint8Array(12).buffer;

describe('the photo commands', () => {
  it.each([
    ['a JPEG', async () => hostConvertPhoto(await sent(), 0.5, undefined, 'compress'), () => new ArrayBuffer(2), { quality: '0.5', job: 'compress' }],
    ['a WebP', async () => hostConvertPhoto(await sent(), 0.5, 'webp', 'convert'), () => new ArrayBuffer(2), { quality: '0.5', format: 'webp', job: 'convert' }],
    ['a JPEG with copies', async () => hostConvertPhotoWithCopies(await sent(), 0.5, 800, 'compress'), packedThree, { quality: '0.5', 'copy-side': '800', job: 'compress' }],
    ['a kept BMP', async () => hostHoldPhoto(await sent(), 'bmp', 'convert'), () => ({ held: '1', size: 54 }), { format: 'bmp', job: 'convert' }],
    ['a kept PNG', async () => hostHoldPhoto(await sent(), 'png', 'convert'), () => ({ held: '1', size: 57 }), { format: 'png', job: 'convert' }],
    ['a JPEG of no job', async () => hostConvertPhoto(await sent(), 0.5), () => new ArrayBuffer(2), { quality: '0.5' }],
    ['a kept BMP of no job', async () => hostHoldPhoto(await sent(), 'bmp'), () => ({ held: '1', size: 54 }), { format: 'bmp' }],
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
    const error = await hostConvertPhoto(await sent(), 0.5, undefined, 'compress').catch((caught: unknown) => caught);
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
    const error = await hostConvertPhoto(await sent(), 0.5).catch((caught: unknown) => caught);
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
    const made = await hostPhotoPreview(await sent(), 1024, 'slot 1');
    expect([made.width, made.height, Array.from(made.file)]).toEqual([3000, 4000, Array.from(preview)]);
    expect(calls).toEqual([{ command: 'convert_photo', headers: { format: 'preview', 'copy-side': '1024', job: 'slot 1' } }]);
    for (const answer of [packedReply(preview), packedReply(size.subarray(0, 4), preview), packedReply(size, preview, preview), 'bytes']) {
      fakeHost(() => answer);
      await expect(hostPhotoPreview(await sent(), 1024)).rejects.toThrow('no preview');
    }
  });
});

describe('hostSendPhoto', () => {
  type Piece = { command: string; bytes: number[]; headers?: Record<string, string> };

  /** A host that takes every piece and records it; `refuse` rejects the piece at that offset. */
  function pieceHost(refuse?: { offset: number; rejection: unknown }): Piece[] {
    const pieces: Piece[] = [];
    globalThis.HostBridge = async (command, args, options) => {
      pieces.push({ command, bytes: Array.from(args as Uint8Array), headers: options?.headers });
      if (refuse && options?.headers?.['photo-offset'] === String(refuse.offset)) throw refuse.rejection;
      return null;
    };
    return pieces;
  }

  it('sends the file in pieces, in order, each where the last ended, under one fresh id', async () => {
    const file = new Uint8Array(2 * PHOTO_PIECE_BYTES + 5).map((_, i) => (i * 31) % 251);
    const pieces = pieceHost();
    const photo = await hostSendPhoto(new Blob([file]));
    expect(pieces.map((piece) => [piece.command, piece.headers?.['photo-offset'], piece.headers?.['photo-total'], piece.bytes.length])).toEqual([
      ['photo_piece', '0', String(file.length), PHOTO_PIECE_BYTES],
      ['photo_piece', String(PHOTO_PIECE_BYTES), String(file.length), PHOTO_PIECE_BYTES],
      ['photo_piece', String(2 * PHOTO_PIECE_BYTES), String(file.length), 5],
    ]);
    expect(new Set(pieces.map((piece) => piece.headers?.['photo-id']))).toEqual(new Set([photo.sent]));
    expect(pieces.flatMap((piece) => piece.bytes)).toEqual(Array.from(file));
    const again = await hostSendPhoto(new Blob([file]));
    expect(again.sent).not.toBe(photo.sent);
    // Each photo sent is named to a command, which frees its place among those under way.
    for (const sentPhoto of [photo, again]) await hostConvertPhoto(sentPhoto, 0.5).catch(() => undefined);
  });

  it('has no more photos under way at the host than it keeps, and sends the rest as places free', async () => {
    let underWay = 0;
    let most = 0;
    globalThis.HostBridge = async (command, _args, options) => {
      await new Promise((resolve) => setTimeout(resolve, 1));
      if (command === 'photo_piece' && options?.headers?.['photo-offset'] === '0') most = Math.max(most, ++underWay);
      if (command === 'convert_photo') {
        underWay--;
        return new ArrayBuffer(2);
      }
      return null;
    };
    const converted = await Promise.all(
      Array.from({ length: 3 * PHOTOS_SENT_AT_ONCE }, async () => hostConvertPhoto(await hostSendPhoto(new Blob([PHOTO])), 0.5)),
    );
    expect(converted).toHaveLength(3 * PHOTOS_SENT_AT_ONCE);
    expect(most).toBe(PHOTOS_SENT_AT_ONCE);
  });

  it('rejects as the host refused a piece, and sends no piece after it', async () => {
    const file = new Uint8Array(3 * PHOTO_PIECE_BYTES);
    const pieces = pieceHost({ offset: PHOTO_PIECE_BYTES, rejection: { kind: 'left', reason: 'photo_piece: larger than the host takes' } });
    const error = await hostSendPhoto(new Blob([file])).catch((caught: unknown) => caught);
    expect(error).toBeInstanceOf(HostRefusal);
    expect(error).toMatchObject({ kind: 'left' });
    expect(pieces).toHaveLength(2);
  });

  it('names the sent photo to the command that takes it, with no body', async () => {
    const calls: Piece[] = [];
    pieceHost();
    const photo = await hostSendPhoto(new Blob([PHOTO]));
    globalThis.HostBridge = async (command, args, options) => {
      calls.push({ command, bytes: Array.from(args as Uint8Array), headers: options?.headers });
      return new ArrayBuffer(2);
    };
    await hostConvertPhoto(photo, 0.5, undefined, 'compress');
    expect(calls).toEqual([{ command: 'convert_photo', bytes: [], headers: { quality: '0.5', job: 'compress', 'photo-id': photo.sent } }]);
  });
});
