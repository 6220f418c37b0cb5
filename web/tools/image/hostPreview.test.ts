import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeHost, packedReply, WHOLE_JPEG } from '../../testing/hostReplies';
import { PictureRefusedError } from './encodeImage';
import { holdPreviewedPicture } from './hostConversion';

const worker = vi.hoisted(() => ({ holdPicture: vi.fn(), holdPictureShownAs: vi.fn() }));
vi.mock('./encodeImage', async (importOriginal) => ({ ...(await importOriginal<object>()), ...worker }));

const PNG = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0]);
const PREVIEW = new Uint8Array([0xff, 0xd8, 0xff, 0xdb, 1, 2, 3, 0xff, 0xd9]);

/** The photo's upright size as the host packs it before the preview. */
const sized = (width: number, height: number, preview = PREVIEW) => {
  const size = new Uint8Array(8);
  new DataView(size.buffer).setUint32(0, width);
  new DataView(size.buffer).setUint32(4, height);
  return packedReply(size, preview);
};


beforeEach(() => {
  worker.holdPicture.mockReset().mockResolvedValue('by the worker');
  worker.holdPictureShownAs.mockReset().mockResolvedValue('from the preview');
});

afterEach(() => {
  globalThis.HostBridge = undefined;
  vi.restoreAllMocks();
});

describe('holdPreviewedPicture', () => {
  it("has the host decode a large JPEG at the copy's size, and holds the whole photo from that preview", async () => {
    const calls = fakeHost(() => sized(3000, 4000));
    const file = new File([WHOLE_JPEG], 'phone.jpg', { type: 'image/jpeg' });
    expect(await holdPreviewedPicture(file, 1024, 128)).toBe('from the preview');
    expect(calls).toEqual([{ command: 'convert_photo', headers: { format: 'preview', 'copy-side': '1024' } }]);
    expect(worker.holdPicture).not.toHaveBeenCalled();
    const [held, size, preview, shownSide] = worker.holdPictureShownAs.mock.calls[0] as [Blob, unknown, Blob, number];
    expect([held, size, shownSide]).toEqual([file, { width: 3000, height: 4000 }, 128]);
    expect(preview.type).toBe('image/jpeg');
    expect(new Uint8Array(await preview.arrayBuffer())).toEqual(PREVIEW);
  });

  const refusal = (kind: string) => () => {
    throw { kind, reason: `convert_photo: ${kind}` };
  };
  // Each goes to the worker as before, the host asked or not.
  it.each([
    { label: 'no host', bytes: WHOLE_JPEG, answer: null, asked: false },
    { label: 'a PNG', bytes: PNG, answer: () => sized(3000, 4000), asked: false },
    { label: 'a JPEG cut short, which the host leaves to the page', bytes: WHOLE_JPEG.slice(0, -2), answer: refusal('left'), asked: true },
    { label: 'a photo the host leaves to the page', bytes: WHOLE_JPEG, answer: refusal('left'), asked: true },
    { label: 'a photo no larger than its copy', bytes: WHOLE_JPEG, answer: () => sized(1024, 700), asked: true },
    { label: 'a preview that is no JPEG', bytes: WHOLE_JPEG, answer: () => sized(3000, 4000, PNG), asked: true, logged: true },
    {
      label: 'a fault of the host',
      bytes: WHOLE_JPEG,
      answer: () => {
        throw 'convert_photo: libjpeg: out of luck';
      },
      asked: true,
      logged: true,
    },
  ])('leaves to the worker $label', async ({ bytes, answer, asked, logged }) => {
    const calls = answer ? fakeHost(answer) : [];
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const file = new File([bytes], 'photo', { type: 'image/jpeg' });
    expect(await holdPreviewedPicture(file, 1024, 128)).toBe('by the worker');
    expect(worker.holdPicture).toHaveBeenCalledWith(file, 1024, 128);
    expect(worker.holdPictureShownAs).not.toHaveBeenCalled();
    expect(calls.length > 0).toBe(asked);
    expect(errors.mock.calls.length > 0).toBe(!!logged);
  });

  it('refuses a photo the host finds damaged, decoding none of it on the page', async () => {
    fakeHost(refusal('damaged'));
    await expect(holdPreviewedPicture(new Blob([WHOLE_JPEG]), 1024, 128)).rejects.toBeInstanceOf(PictureRefusedError);
    expect(worker.holdPicture).not.toHaveBeenCalled();
    expect(worker.holdPictureShownAs).not.toHaveBeenCalled();
  });
});
