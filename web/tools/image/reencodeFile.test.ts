import { beforeEach, describe, expect, it, vi } from 'vitest';
import { PictureRefusedError, PictureUnreadableError } from './encodeImage';
import { IMAGE_UNREADABLE_MESSAGE } from './loadImageFile';
import { reencodeFile } from './reencodeFile';

const worker = vi.hoisted(() => ({ encodeFile: vi.fn(), encodesFilesOffThread: () => true }));
vi.mock('./encodeImage', async (importOriginal) => ({ ...(await importOriginal<object>()), ...worker }));
const loadImageFile = vi.hoisted(() => vi.fn());
vi.mock('./loadImageFile', async (importOriginal) => ({ ...(await importOriginal<object>()), loadImageFile }));

beforeEach(() => {
  worker.encodeFile.mockReset();
  loadImageFile.mockReset().mockRejectedValue(new Error('not a picture'));
});

describe('reencodeFile', () => {
  it('refuses at once a file that neither decoder draws, without reading it on the page', async () => {
    worker.encodeFile.mockRejectedValue(new PictureRefusedError('cut short'));
    expect(await reencodeFile(new Blob(['half a photo']), 'image/jpeg', 0.8)).toEqual({ failure: IMAGE_UNREADABLE_MESSAGE });
    expect(loadImageFile).not.toHaveBeenCalled();
  });

  it('gives the page a file the worker cannot decode, whose decoder may draw it', async () => {
    worker.encodeFile.mockRejectedValue(new PictureUnreadableError('not for this decoder'));
    expect(await reencodeFile(new Blob(['<svg/>']), 'image/jpeg', 0.8)).toEqual({ failure: IMAGE_UNREADABLE_MESSAGE });
    expect(loadImageFile).toHaveBeenCalledOnce();
  });
});
