import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { heldBack, savedTexts, stubCanvasContext, stubObjectUrls } from '../../../testing/imageViews';
import { IMAGE_ENCODING_FAILED_MESSAGE } from '../encodeImage';
import ImageCollage from './ImageCollage';

const saveImage = vi.hoisted(() => vi.fn());
vi.mock('../../../shell/HelperSave', async (importOriginal) => ({ ...(await importOriginal<object>()), saveImage }));
const encodeCanvas = vi.hoisted(() => vi.fn());
// The worker that keeps the pictures and draws them at full size, which jsdom lacks.
const sceneWorker = vi.hoisted(() => ({ holdPicture: vi.fn(), releasePicture: vi.fn(), renderScene: vi.fn(), renderSceneBytes: vi.fn() }));
vi.mock('../encodeImage', async (importOriginal) => ({ ...(await importOriginal<object>()), encodeCanvas, ...sceneWorker }));

let nextPictureId = 1;
let closedCopies: string[];

/**
 * Files named "<w>x<h>.png" (or Blobs whose text is that) are taken in as a picture of that size, whose
 * copy fits 1024 × 1024 and is named for it; any other name is refused.
 */
async function holdByName(file: Blob) {
  const name = file instanceof File ? file.name : await file.text();
  const size = /^(\d+)x(\d+)/.exec(name);
  if (!size) throw new Error('not a picture');
  const [width, height] = [Number(size[1]), Number(size[2])];
  const scale = Math.min(1, 1024 / Math.max(width, height));
  const copy = { name: scale === 1 ? name : `copy of ${name}`, width: Math.round(width * scale), height: Math.round(height * scale), close: () => closedCopies.push(name) };
  return { pictureId: nextPictureId++, size: { width, height }, copy, shown: new Blob([`thumb of ${name}`]) };
}

interface Drawn {
  width: number;
  height: number;
  calls: string[];
}
let drawn: Drawn[];

beforeEach(() => {
  drawn = [];
  stubCanvasContext((canvas) => {
    const record: Drawn = { width: canvas.width, height: canvas.height, calls: [] };
    drawn.push(record);
    return {
      set fillStyle(value: string) {
        record.calls.push(`fill ${value}`);
      },
      fillRect: (...args: number[]) => record.calls.push(`rect ${args.join(',')}`),
      scale: (x: number, y: number) => record.calls.push(`scale ${x},${y}`),
      // A picture's copy by its name.
      drawImage: (copy: { name: string }, ...args: number[]) => record.calls.push(`draw ${copy.name} ${args.join(',')}`),
    };
  });
  // The "JPEG" names the canvas it came from, so the preview shows which drawing it is.
  encodeCanvas.mockImplementation((canvas: HTMLCanvasElement, type: string) =>
    Promise.resolve(new Blob([`${canvas.width}x${canvas.height}`], { type })),
  );
  saveImage.mockReset();
  nextPictureId = 1;
  closedCopies = [];
  urls = stubObjectUrls();
  sceneWorker.holdPicture.mockReset().mockImplementation(holdByName);
  sceneWorker.releasePicture.mockReset();
  sceneWorker.renderScene.mockReset();
  sceneWorker.renderSceneBytes.mockReset();
});

let urls: ReturnType<typeof stubObjectUrls>;

afterEach(() => vi.restoreAllMocks());

const add = (...names: string[]) =>
  fireEvent.change(screen.getByTestId('image-picker-input'), {
    target: { files: names.map((name) => new File(['x'], name, { type: 'image/png' })) },
  });
const preview = () => screen.findByAltText('Collage Preview');
const previewText = async (expected: string) =>
  waitFor(async () => expect(await urls.blobs.get(screen.getByAltText('Collage Preview').getAttribute('src')!)!.text()).toBe(expected));

describe('ImageCollage', () => {
  it('starts empty with nothing to save', () => {
    render(<ImageCollage />);
    expect(screen.getByText('暂无图片')).toBeInTheDocument();
    expect(screen.getByText('请先添加图片')).toBeInTheDocument();
    expect(screen.getByText('下载拼图').closest('button')).toBeDisabled();
    expect(screen.getByTestId('image-picker-input')).toHaveProperty('multiple', true);
  });

  it('stacks the pictures vertically by default with 10 px spacing, and redraws for a layout or spacing change', async () => {
    render(<ImageCollage />);
    add('100x50.png');
    await preview();
    add('61x80.png');
    await previewText('100x140');
    expect(drawn.at(-1)!.calls).toEqual(['fill #ffffff', 'rect 0,0,100,140', 'draw 100x50.png 0,0,100,50', 'draw 61x80.png 19.5,60,61,80']);
    expect(await screen.findAllByAltText('thumb')).toHaveLength(2);

    fireEvent.click(screen.getByText('横向'));
    await previewText('171x80');
    fireEvent.click(screen.getByText('宫格'));
    await previewText('210x80');
    fireEvent.change(screen.getByLabelText('间距 (px)'), { target: { value: '0' } });
    await previewText('200x80');
    expect(screen.getByText('宫格').closest('button')).toHaveAttribute('aria-pressed', 'true');
  });

  it('adds the pictures of a selection that decoded and names the files that did not', async () => {
    render(<ImageCollage />);
    add('20x20.png', 'broken.png', '30x10.png', 'notes.txt');
    expect(await screen.findByRole('alert')).toHaveTextContent(
      '以下文件未能打开： broken.png：无法读取该图片，请换一张图片试试 notes.txt：无法读取该图片，请换一张图片试试',
    );
    expect(await screen.findAllByAltText('thumb')).toHaveLength(2);
    await preview();
    // A later selection that is all pictures clears the note.
    add('5x5.png');
    await waitFor(() => expect(screen.getAllByAltText('thumb')).toHaveLength(3));
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('keeps the order of selection, within a selection and across selections, whichever decodes first', async () => {
    // Every decoding ends only when told to, the last asked for first.
    const decodings: (() => void)[] = [];
    sceneWorker.holdPicture.mockImplementation(
      (file: File) => new Promise((resolve) => decodings.push(() => resolve(holdByName(file)))),
    );
    const finishLastFirst = () => act(async () => decodings.splice(0).reverse().forEach((end) => end()));
    render(<ImageCollage />);
    add('10x10.png', '20x20.png', '30x30.png');
    add('40x40.png');
    await finishLastFirst();
    await waitFor(() => expect(screen.getAllByAltText('thumb')).toHaveLength(4));
    const thumbs = () => Promise.all(screen.getAllByAltText('thumb').map((thumb) => urls.blobs.get(thumb.getAttribute('src')!)!.text()));
    expect(await thumbs()).toEqual(['thumb of 10x10.png', 'thumb of 20x20.png', 'thumb of 30x30.png', 'thumb of 40x40.png']);
    // Drawn in that order too: stacked, each below the one before.
    await previewText('40x130');
    expect(drawn.at(-1)!.calls.filter((call) => call.startsWith('draw'))).toEqual([
      'draw 10x10.png 15,0,10,10',
      'draw 20x20.png 10,20,20,20',
      'draw 30x30.png 5,50,30,30',
      'draw 40x40.png 0,90,40,40',
    ]);
  });

  it('saves the collage as Vexa拼图_<ms>.jpg, and removing the last picture disables the save again', async () => {
    render(<ImageCollage />);
    add('40x30.png');
    await previewText('40x30');
    fireEvent.click(screen.getByText('下载拼图'));
    await waitFor(() => expect(saveImage).toHaveBeenCalledOnce());
    const options = saveImage.mock.calls[0][0];
    // The page's full-size drawing, which the preview shows, handed over as it is being made.
    expect(await ((await options.data) as Blob).text()).toBe('40x30');
    expect(options.mimeType).toBe('image/jpg');
    expect(options.fileName).toMatch(/^Vexa拼图_\d{13}\.jpg$/);
    expect(encodeCanvas).toHaveBeenLastCalledWith(expect.any(HTMLCanvasElement), 'image/jpeg', 0.9);

    fireEvent.click(screen.getByTitle('删除'));
    expect(screen.getByText('请先添加图片')).toBeInTheDocument();
    expect(screen.getByText('暂无图片')).toBeInTheDocument();
    expect(screen.getByText('下载拼图').closest('button')).toBeDisabled();

    // The emptied list's collage is gone: while the next picture is still being encoded, nothing of the
    // earlier one is shown or saved.
    encodeCanvas.mockReturnValue(new Promise(() => {}));
    add('10x10.png');
    await screen.findByAltText('thumb');
    expect(screen.queryByAltText('Collage Preview')).toBeNull();
    expect(screen.getByText('下载拼图').closest('button')).toBeDisabled();
  });

  it('draws a large collage at full size only for a save, and says so when that drawing fails', async () => {
    sceneWorker.renderSceneBytes.mockResolvedValueOnce(null).mockResolvedValueOnce(new Blob(['full'], { type: 'image/jpeg' }));
    render(<ImageCollage />);
    add('4000x3000.png', '4000x3000.png');
    await screen.findByAltText('Collage Preview');
    expect(sceneWorker.holdPicture).toHaveBeenCalledTimes(2);
    fireEvent.change(screen.getByRole('slider'), { target: { value: '20' } });
    // Changes draw the preview only, from the copies.
    await waitFor(() => expect(drawn.at(-1)!.calls).toContain('draw copy of 4000x3000.png 0,3020,4000,3000'));
    expect(sceneWorker.renderSceneBytes).not.toHaveBeenCalled();

    // A scene larger than the web view's canvases can be: the save gets no picture, and the tool says so
    // itself rather than through the save's failure message. The save is handed the drawing while it is
    // made, so that its dialog need not wait.
    fireEvent.click(screen.getByText('下载拼图'));
    expect(await screen.findByRole('alert')).toHaveTextContent(IMAGE_ENCODING_FAILED_MESSAGE);
    expect(saveImage).toHaveBeenCalledOnce();
    const failed = saveImage.mock.calls[0][0];
    expect(await failed.data).toBeNull();
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    failed.onError(new Error('The picture could not be made'));
    expect(alert).not.toHaveBeenCalled();
    expect(sceneWorker.renderSceneBytes).toHaveBeenCalledOnce();
    expect(sceneWorker.renderSceneBytes.mock.calls[0].slice(0, 2)).toEqual([expect.objectContaining({ kind: 'collage', spacing: 20 }), [1, 2]]);

    // The next try that draws saves that drawing, and the notice goes.
    fireEvent.click(screen.getByText('下载拼图'));
    await waitFor(() => expect(saveImage).toHaveBeenCalledTimes(2));
    expect(await ((await saveImage.mock.calls[1][0].data) as Blob).text()).toBe('full');
    await waitFor(() => expect(screen.queryByRole('alert')).toBeNull());
  });

  // From a selection until the collage with its pictures is shown, there is nothing to save and a busy
  // sign stands in the preview's place; then the collage of both is saved, drawn on the page (small
  // pictures) or in the worker (a photo), which the save waits for.
  it.each([
    ['on the page', '400x300.png', '800x910'],
    ['in the worker', '4000x3000.png', 'full'],
  ])('saves nothing from a selection until its collage is shown, then that collage, drawn %s', async (_where, second, saved) => {
    // The worker's decoding of the second picture, and from then on every encoding and drawing, end only when told to.
    const decoding = heldBack();
    const slow = heldBack();
    sceneWorker.holdPicture.mockImplementationOnce(holdByName).mockImplementationOnce((file: File) => decoding.later(() => holdByName(file)));
    sceneWorker.renderSceneBytes.mockImplementation(() => slow.later(() => new Blob(['full'])));
    const saves = () => savedTexts(saveImage);
    const save = () => screen.getByText('下载拼图').closest('button')!;
    render(<ImageCollage />);
    add('800x600.png');
    await previewText('800x600');
    add(second);
    expect(screen.getByRole('status')).toHaveTextContent('图片读取中...');
    expect(screen.queryByAltText('Collage Preview')).toBeNull();
    expect(save()).toBeDisabled();
    fireEvent.click(save());

    encodeCanvas.mockImplementation((canvas: HTMLCanvasElement, type: string) => slow.later(() => new Blob([`${canvas.width}x${canvas.height}`], { type })));
    await decoding.finish();
    expect(screen.getAllByAltText('thumb')).toHaveLength(2);
    // In the list, its collage still being drawn.
    expect(screen.getByRole('status')).toBeInTheDocument();
    expect(save()).toBeDisabled();
    await slow.finish();
    await preview();
    expect(screen.queryByRole('status')).toBeNull();
    expect(saveImage).not.toHaveBeenCalled();
    fireEvent.click(save());
    await slow.finish();
    await waitFor(async () => expect(await saves()).toEqual([saved]));
  });

  it('gives back what a removed picture held, and the rest when the tool closes', async () => {
    const { unmount } = render(<ImageCollage />);
    add('10x10.png', '20x20.png');
    await preview();
    const thumbs = screen.getAllByAltText('thumb').map((thumb) => thumb.getAttribute('src'));
    fireEvent.click(screen.getAllByTitle('删除')[0]);
    expect(sceneWorker.releasePicture.mock.calls).toEqual([[1]]);
    expect(closedCopies).toEqual(['10x10.png']);
    expect(urls.revoked).toContain(thumbs[0]);
    unmount();
    expect(sceneWorker.releasePicture.mock.calls).toEqual([[1], [2]]);
    expect(closedCopies).toEqual(['10x10.png', '20x20.png']);
    expect(urls.revoked).toContain(thumbs[1]);
  });

  it('crops an entry in the dialog: 80 % centred, then the natural region replaces the entry', async () => {
    render(<ImageCollage />);
    add('1000x800.png');
    await previewText('1000x800');
    fireEvent.click(screen.getByTitle('裁剪'));
    // The dialog shows the picture's copy, made a PNG.
    const source = await screen.findByAltText('Crop Source');
    expect(encodeCanvas).toHaveBeenLastCalledWith(expect.objectContaining({ width: 1000, height: 800 }), 'image/png');
    Object.defineProperty(source, 'offsetWidth', { configurable: true, get: () => 500 });
    Object.defineProperty(source, 'offsetHeight', { configurable: true, get: () => 400 });
    fireEvent.load(source);
    expect(screen.getByTestId('crop-box')).toHaveStyle({ left: '50px', top: '40px', width: '400px', height: '320px' });
    expect(screen.getByTestId('crop-box').textContent).toBe('');

    // "tl" dragged up and left beyond the corner: pinned at 0, 0 and grown to the far edges less 50 × 40.
    const area = screen.getByTestId('collage-crop-area');
    fireEvent.mouseDown(screen.getByTestId('crop-box').querySelector('[data-handle="tl"]')!, { clientX: 100, clientY: 100 });
    fireEvent.mouseMove(area, { clientX: 40, clientY: 100 });
    fireEvent.mouseUp(area);
    expect(screen.getByTestId('crop-box')).toHaveStyle({ left: '0px', top: '40px', width: '460px', height: '320px' });

    sceneWorker.renderScene.mockResolvedValueOnce(new Blob(['920x640'], { type: 'image/png' }));
    fireEvent.click(screen.getByText('确认裁剪'));
    await waitFor(() => expect(screen.queryByAltText('Crop Source')).toBeNull());
    // The region (0, 80) 920 × 640 in natural pixels, cut in the worker from the picture it holds.
    expect(sceneWorker.renderScene).toHaveBeenCalledWith(
      { kind: 'crop', size: { width: 1000, height: 800 }, region: { sourceX: 0, sourceY: 80, sourceWidth: 920, sourceHeight: 640, width: 920, height: 640 } },
      [1],
      'image/png',
      1,
    );
    await previewText('920x640');
    // The cropped picture takes the entry's place; the one it replaced is given back.
    expect(sceneWorker.releasePicture.mock.calls).toEqual([[1]]);
  });

  it('leaves the entry as it was when the crop is cancelled', async () => {
    render(<ImageCollage />);
    add('100x100.png');
    await previewText('100x100');
    for (const close of ['取消', '关闭']) {
      fireEvent.click(screen.getByTitle('裁剪'));
      fireEvent.load(await screen.findByAltText('Crop Source'));
      fireEvent.click(close === '取消' ? screen.getByText('取消') : screen.getByLabelText('关闭'));
      expect(screen.queryByAltText('Crop Source')).toBeNull();
    }
    const thumb = screen.getByAltText('thumb').getAttribute('src');
    expect(await urls.blobs.get(thumb!)!.text()).toBe('thumb of 100x100.png');
    expect(sceneWorker.renderScene).not.toHaveBeenCalled();
    expect(sceneWorker.releasePicture).not.toHaveBeenCalled();
  });
});
