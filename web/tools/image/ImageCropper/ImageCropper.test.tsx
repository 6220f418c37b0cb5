import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { joiningPhotoPieces, WHOLE_JPEG } from '../../../testing/hostReplies';
import { chooseInPicker, heldBack, heldPicture, stubObjectUrls } from '../../../testing/imageViews';
import ImageCropper from './ImageCropper';

const saveImage = vi.hoisted(() => vi.fn());
vi.mock('../../../shell/HelperSave', () => ({ saveImage }));
const worker = vi.hoisted(() => ({ holdPicture: vi.fn(), releasePicture: vi.fn(), renderSceneBytes: vi.fn() }));
vi.mock('../encodeImage', async (importOriginal) => ({ ...(await importOriginal<object>()), ...worker }));

const CROP_BYTES = new Uint8Array([0x89, 0x50, 0x4e, 0x47]).buffer;
let urls: ReturnType<typeof stubObjectUrls>;

beforeEach(() => {
  urls = stubObjectUrls();
  worker.renderSceneBytes.mockReset().mockResolvedValue(CROP_BYTES);
  saveImage.mockReset();
  worker.holdPicture.mockReset();
  worker.releasePicture.mockReset();
});

afterEach(() => vi.restoreAllMocks());

function pick(file = new File(['x'], 'photo.png', { type: 'image/png' })) {
  chooseInPicker(file);
}

function layOut(width: number, height: number) {
  const shown = screen.getByAltText('Source');
  Object.defineProperty(shown, 'offsetWidth', { configurable: true, get: () => width });
  Object.defineProperty(shown, 'offsetHeight', { configurable: true, get: () => height });
  return shown;
}

async function showPicture(natural: [number, number], shown: [number, number], pictureId = 7) {
  worker.holdPicture.mockResolvedValueOnce(heldPicture(...natural, pictureId));
  const before = screen.queryByAltText('Source');
  pick();
  // A new picture gets a new element.
  const image = await waitFor(() => {
    const element = screen.getByAltText('Source');
    expect(element).not.toBe(before);
    return element;
  });
  layOut(...shown);
  fireEvent.load(image);
}

const area = () => screen.getByTestId('crop-work-area');
const handle = (name: string) => screen.getByTestId('crop-box').querySelector(`[data-handle="${name}"]`)!;
const shownSize = () => screen.getByTestId('crop-size').textContent;

describe('ImageCropper', () => {
  it('starts empty: the empty box opens the picker, and there is nothing to save', () => {
    render(<ImageCropper />);
    expect(screen.getByText('上传图片')).toBeInTheDocument();
    expect(screen.queryByText('下载结果')).toBeNull();
    const click = vi.spyOn(screen.getByTestId('image-picker-input'), 'click');
    fireEvent.click(screen.getByText('点击上传图片开始裁剪'));
    expect(click).toHaveBeenCalledOnce();
  });

  it('places a centred 200 × 200 box once the picture has loaded, and a corner drag resizes it', async () => {
    render(<ImageCropper />);
    await showPicture([2000, 1200], [1000, 600]);
    expect(screen.getByText('更换图片')).toBeInTheDocument();
    expect(shownSize()).toBe('宽: 200高: 200');
    expect(screen.getByText('200 x 200')).toBeInTheDocument();

    fireEvent.mouseDown(handle('br'), { clientX: 600, clientY: 400 });
    fireEvent.mouseMove(area(), { clientX: 550, clientY: 370 });
    expect(shownSize()).toBe('宽: 150高: 170');
    // Leaving the area ends the drag; coming back does not resume it.
    fireEvent.mouseLeave(area());
    fireEvent.mouseMove(area(), { clientX: 500, clientY: 300 });
    expect(shownSize()).toBe('宽: 150高: 170');
    expect(screen.getByTestId('crop-box')).toHaveStyle({ left: '400px', top: '200px', width: '150px', height: '170px' });

    fireEvent.mouseDown(screen.getByTestId('crop-box'), { clientX: 450, clientY: 250 });
    fireEvent.mouseMove(area(), { clientX: 2000, clientY: 2000 });
    fireEvent.mouseUp(area());
    expect(screen.getByTestId('crop-box')).toHaveStyle({ left: '850px', top: '430px', width: '150px', height: '170px' });
  });

  it('moves the box by touch, ending the drag with the touch', async () => {
    render(<ImageCropper />);
    await showPicture([1000, 600], [1000, 600]);
    const touch = (x: number, y: number) => [{ clientX: x, clientY: y }];
    fireEvent.touchStart(screen.getByTestId('crop-box'), { touches: touch(500, 300), changedTouches: touch(500, 300) });
    fireEvent.touchMove(area(), { touches: touch(450, 350), changedTouches: touch(450, 350) });
    fireEvent.touchEnd(area(), { touches: [], changedTouches: touch(450, 350) });
    fireEvent.touchMove(area(), { touches: touch(0, 0), changedTouches: touch(0, 0) });
    expect(screen.getByTestId('crop-box')).toHaveStyle({ left: '350px', top: '250px', width: '200px', height: '200px' });
  });

  it('saves the framed region at natural resolution as a PNG named Vexa裁剪_<ms>.png', async () => {
    render(<ImageCropper />);
    await showPicture([4000, 3000], [800, 600]);
    // The first box (300, 200, 200, 200) moved by (-200, -150) is (100, 50, 200, 200); then "br" up by 50.
    fireEvent.mouseDown(screen.getByTestId('crop-box'), { clientX: 400, clientY: 300 });
    fireEvent.mouseMove(area(), { clientX: 200, clientY: 150 });
    fireEvent.mouseUp(area());
    fireEvent.mouseDown(handle('br'), { clientX: 0, clientY: 0 });
    fireEvent.mouseMove(area(), { clientX: 0, clientY: -50 });
    fireEvent.mouseUp(area());

    fireEvent.click(screen.getByText('下载结果'));
    await waitFor(() => expect(saveImage).toHaveBeenCalledOnce());
    // Cut from the picture the worker holds, at its own resolution, and passed on as the worker's bytes.
    expect(worker.renderSceneBytes).toHaveBeenCalledWith(
      { kind: 'crop', size: { width: 4000, height: 3000 }, region: { sourceX: 500, sourceY: 250, sourceWidth: 1000, sourceHeight: 750, width: 1000, height: 750 } },
      [7],
      'image/png',
      1,
    );
    const options = saveImage.mock.calls[0][0];
    // Handed on while being made: the save dialog need not wait for it.
    expect(options.data).toBeInstanceOf(Promise);
    expect(await options.data).toBe(CROP_BYTES);
    expect(options.mimeType).toBe('image/png');
    expect(options.fileName).toMatch(/^Vexa裁剪_\d{13}\.png$/);
  });

  it('saves the region shown after the window has changed the picture\'s displayed size', async () => {
    render(<ImageCropper />);
    await showPicture([4000, 3000], [800, 600]);
    // The picture now shows at half the size; the box follows it over the same part of the picture.
    layOut(400, 300);
    act(() => {
      window.dispatchEvent(new Event('resize'));
    });
    expect(screen.getByTestId('crop-box')).toHaveStyle({ left: '150px', top: '100px', width: '100px', height: '100px' });
    fireEvent.click(screen.getByText('下载结果'));
    await waitFor(() => expect(saveImage).toHaveBeenCalledOnce());
    expect(worker.renderSceneBytes.mock.calls[0][0].region).toMatchObject({ sourceX: 1500, sourceY: 1000, sourceWidth: 1000, sourceHeight: 1000 });
  });

  it('names a file that does not decode, ends loading and offers nothing to save', async () => {
    render(<ImageCropper />);
    worker.holdPicture.mockRejectedValueOnce(new Error('not a picture'));
    pick(new File(['not a picture'], 'broken.png', { type: 'image/png' }));
    expect(await screen.findByRole('alert')).toHaveTextContent('broken.png：无法读取该图片，请换一张图片试试');
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.queryByText('下载结果')).toBeNull();
    expect(screen.queryByAltText('Source')).toBeNull();
    expect(screen.getByText('点击上传图片开始裁剪')).toBeInTheDocument();
  });

  it('withdraws the shown picture when a later file cannot be used, and a good file clears the message', async () => {
    render(<ImageCropper />);
    await showPicture([300, 120], [300, 120]);
    expect(shownSize()).toBe('宽: 200高: 120');
    worker.holdPicture.mockRejectedValueOnce(new Error('not a picture'));
    pick();
    await screen.findByRole('alert');
    expect(screen.queryByAltText('Source')).toBeNull();
    expect(screen.queryByText('下载结果')).toBeNull();
    expect(screen.getByText('上传图片')).toBeInTheDocument();

    await showPicture([150, 100], [150, 100]);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(shownSize()).toBe('宽: 150高: 100');
  });

  it('offers the save only once the shown picture has loaded and ignores drags before that', async () => {
    render(<ImageCropper />);
    worker.holdPicture.mockResolvedValueOnce(heldPicture(1000, 1000));
    pick();
    await screen.findByAltText('Source');
    expect(screen.getByText('下载结果')).toBeDisabled();
    expect(shownSize()).toBe('宽: 150高: 150');
    fireEvent.mouseDown(screen.getByTestId('crop-box'), { clientX: 0, clientY: 0 });
    fireEvent.mouseMove(area(), { clientX: 50, clientY: 50 });
    expect(screen.getByTestId('crop-box')).toHaveStyle({ left: '0px', top: '0px' });
  });

  it('lets the worker drop each picture it no longer shows, and the shown copy\'s address with it', async () => {
    const { unmount } = render(<ImageCropper />);
    await showPicture([4000, 3000], [800, 600]);
    expect(screen.getByAltText('Source')).toHaveAttribute('src', 'blob:1');
    await showPicture([2000, 1000], [800, 400], 8);
    expect(worker.releasePicture.mock.calls).toEqual([[7]]);
    expect(urls.revoked).toEqual(['blob:1']);
    unmount();
    expect(worker.releasePicture.mock.calls).toEqual([[7], [8]]);
    expect(urls.revoked).toEqual(['blob:1', 'blob:2']);
  });

  it('neither shows nor saves the earlier picture from a pick until the new one is shown, then crops the new one', async () => {
    render(<ImageCropper />);
    await showPicture([4000, 3000], [800, 600], 7);
    // The worker's decoding of the next picture ends only when told to.
    const decoding = heldBack();
    worker.holdPicture.mockImplementationOnce(() => decoding.later(() => heldPicture(300, 300, 8)));
    pick();
    expect(screen.getByRole('status')).toHaveTextContent('图片读取中...');
    expect(screen.queryByAltText('Source')).toBeNull();
    expect(screen.getByText('下载结果')).toBeDisabled();
    fireEvent.click(screen.getByText('下载结果'));
    await decoding.finish();
    // Decoded, its element not loaded yet.
    expect(screen.getByRole('status')).toBeInTheDocument();
    expect(screen.getByText('下载结果')).toBeDisabled();
    fireEvent.load(layOut(300, 300));
    expect(screen.queryByRole('status')).toBeNull();
    fireEvent.click(screen.getByText('下载结果'));
    await waitFor(() => expect(saveImage).toHaveBeenCalledOnce());
    // The crop of the new picture only: the first box, at its resolution.
    expect(worker.renderSceneBytes.mock.calls.map(([scene, pictureIds]) => [pictureIds, scene.region.width])).toEqual([[[8], 200]]);
  });

  describe('in the program\'s window', () => {
    type HostCall = { command: string; args: unknown; headers?: Record<string, string> };
    let calls: HostCall[];

    /** The host: the photo judged whole, the crop answered by `crop`, every other call with null. */
    function fakeHost(crop: () => unknown) {
      calls = [];
      globalThis.HostBridge = joiningPhotoPieces(async (command, args, options) => {
        calls.push({ command, args, headers: options?.headers });
        if (command === 'convert_photo' && options?.headers?.format === 'check') return { damaged: false };
        if (command === 'convert_photo') return crop();
        return null;
      });
    }

    afterEach(() => {
      globalThis.HostBridge = undefined;
    });

    async function saveJpegCrop() {
      render(<ImageCropper />);
      worker.holdPicture.mockResolvedValueOnce(heldPicture(4000, 3000, 7));
      pick(new File([WHOLE_JPEG], 'photo.jpg', { type: 'image/jpeg' }));
      await screen.findByAltText('Source');
      fireEvent.load(layOut(800, 600));
      // The first box (300, 200, 200, 200) moved by (0.125, 0.125) displayed pixels: from (1500.625, 1000.625) in the photo.
      fireEvent.mouseDown(screen.getByTestId('crop-box'), { clientX: 400, clientY: 300 });
      fireEvent.mouseMove(area(), { clientX: 400.125, clientY: 300.125 });
      fireEvent.mouseUp(area());
      fireEvent.click(screen.getByText('下载结果'));
      await waitFor(() => expect(saveImage).toHaveBeenCalledOnce());
      return saveImage.mock.calls[0][0] as { data: Promise<unknown> };
    }

    const WHOLE_REGION = { sourceX: 1501, sourceY: 1001, sourceWidth: 1000, sourceHeight: 1000, width: 1000, height: 1000 };
    const HELD = { held: 'f00d', size: 1234 };

    it.each([
      ['kept by the host, which writes it', () => HELD, HELD, false],
      ['left to the page by the host', () => Promise.reject({ kind: 'left', reason: 'CMYK' }), CROP_BYTES, true],
      ['not made by the host for a fault', () => Promise.reject('convert_photo: libdeflate failed'), CROP_BYTES, true],
      ['replaced on the host by a newer crop', () => Promise.reject({ kind: 'replaced', reason: 'replaced' }), null, false],
    ])('saves a JPEG\'s crop in whole pixels %s', async (_, crop, saved, inWorker) => {
      vi.spyOn(console, 'error').mockImplementation(() => undefined);
      fakeHost(crop);
      const { data } = await saveJpegCrop();
      expect(await data).toEqual(saved);
      const cropCall = calls.find((call) => call.headers?.format === 'png');
      // The same pixels either way: the box's start rounded, its size with the fractions dropped.
      expect(cropCall?.headers).toEqual({ format: 'png', crop: '1501,1001,1000,1000', job: 'crop' });
      expect(cropCall?.args).toEqual(WHOLE_JPEG);
      expect(worker.renderSceneBytes.mock.calls).toEqual(inWorker ? [[{ kind: 'crop', size: { width: 4000, height: 3000 }, region: WHOLE_REGION }, [7], 'image/png', 1]] : []);
      // A kept file is let go of once the save has ended.
      await waitFor(() => expect(calls.some((call) => call.command === 'drop_held_file')).toBe(saved === HELD));
      if (saved === HELD) expect(calls.at(-1)).toMatchObject({ command: 'drop_held_file', args: { held: 'f00d' } });
    });
  });
});
