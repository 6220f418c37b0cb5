import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BEING_MADE, chooseInPicker, encodeWidthAsText, heldBack, heldPicture, savedTexts, stubCanvasContext, stubObjectUrls } from '../../../testing/imageViews';
import { drawScene, type Scene, sceneSize } from '../sceneDrawing';
import IdPhotoMaker from './IdPhotoMaker';

const saveImage = vi.hoisted(() => vi.fn());
vi.mock('../../../shell/HelperSave', () => ({ saveImage }));
const worker = vi.hoisted(() => ({ holdPicture: vi.fn(), releasePicture: vi.fn(), renderScene: vi.fn() }));
vi.mock('../encodeImage', async (importOriginal) => ({ ...(await importOriginal<object>()), ...worker }));

/** The worker's drawing, made here on a canvas of the page with the same routine, of the photo stand-in. */
const PHOTO = { tag: 'photo' } as unknown as CanvasImageSource;
async function renderInPage(scene: Scene, _pictureIds: number[], type: string) {
  const canvas = document.createElement('canvas');
  Object.assign(canvas, sceneSize(scene));
  const context = canvas.getContext('2d');
  if (context) drawScene(context, scene, [PHOTO]);
  return encodeWidthAsText(canvas, type);
}

// Each drawing: the result canvas, then, for brightness or contrast, the photo's layer. The layer's
// pixels read back are one pixel of value 204 (0.8) in every channel, alpha 255.
interface Drawing {
  size: string;
  calls: string[];
}
let drawings: Drawing[];
let putPixels: number[][];

beforeEach(() => {
  drawings = [];
  putPixels = [];
  stubCanvasContext((canvas) => {
    const drawing: Drawing = { size: `${canvas.width}x${canvas.height}`, calls: [] };
    drawings.push(drawing);
    return {
      imageSmoothingEnabled: false,
      imageSmoothingQuality: 'low',
      set fillStyle(value: string) {
        drawing.calls.push(`fill ${value}`);
      },
      fillRect: (...args: number[]) => drawing.calls.push(`rect ${args.join(',')}`),
      drawImage: (source: unknown, ...args: number[]) =>
        drawing.calls.push(`draw ${source instanceof HTMLCanvasElement ? 'layer' : 'photo'} ${args.join(',')}`),
      getImageData: () => ({ data: new Uint8ClampedArray([204, 204, 204, 255]) }),
      putImageData: (pixels: { data: Uint8ClampedArray }) => putPixels.push(Array.from(pixels.data)),
    };
  });
  stubObjectUrls();
  worker.renderScene.mockReset().mockImplementation(renderInPage);
  worker.holdPicture.mockReset();
  saveImage.mockReset();
});

afterEach(() => vi.restoreAllMocks());

async function load(width: number, height: number) {
  worker.holdPicture.mockResolvedValueOnce(heldPicture(width, height));
  const before = drawings.length;
  chooseInPicker(new File(['x'], 'me.jpg', { type: 'image/jpeg' }));
  await waitFor(() => expect(drawings.length).toBeGreaterThan(before));
  await screen.findByAltText('ID Photo Preview');
}

const photoDraw = () => drawings.filter((d) => d.calls.some((c) => c.startsWith('draw photo'))).at(-1)!.calls.find((c) => c.startsWith('draw photo'));
const preview = () => screen.getByTestId('id-photo-preview');
const zoom = () => screen.getByText('缩放 (Zoom)').nextElementSibling!.textContent;

describe('IdPhotoMaker', () => {
  it('starts without a photo: its empty preview opens the picker and there is nothing to save', () => {
    render(<IdPhotoMaker />);
    expect(screen.getByText('上传照片')).toBeInTheDocument();
    expect(screen.getByText('下载证件照').closest('button')).toBeDisabled();
    expect(screen.getByText('一寸 (295x413px)').closest('button')).toHaveAttribute('aria-pressed', 'true');
    const click = vi.spyOn(screen.getByTestId('image-picker-input'), 'click');
    fireEvent.click(screen.getByText('点击上传人像照片'));
    expect(click).toHaveBeenCalledOnce();
  });

  it('places the photo centred at its natural size on a white one-inch canvas, encoded as JPEG at quality 1', async () => {
    render(<IdPhotoMaker />);
    await load(600, 800);
    expect(screen.getByText('更换照片')).toBeInTheDocument();
    expect(drawings.at(-1)).toEqual({ size: '295x413', calls: ['fill #ffffff', 'rect 0,0,295,413', 'draw photo -152.5,-193.5,600,800'] });
    // Drawn in the worker from the photo it holds, encoded as JPEG at quality 1.
    expect(worker.renderScene).toHaveBeenLastCalledWith(expect.objectContaining({ kind: 'id-photo', size: { width: 600, height: 800 } }), [7], 'image/jpeg', 1);
    expect(putPixels).toEqual([]);
    expect(screen.getByText('下载证件照').closest('button')).toBeEnabled();
  });

  it('zooms by 0.05 per wheel step within 0.01 … 10, smaller for a sideways wheel', async () => {
    render(<IdPhotoMaker />);
    // Without a photo the wheel is the page's: it scrolls.
    expect(fireEvent.wheel(preview(), { deltaY: -120 })).toBe(true);
    await load(200, 100);
    // With one it zooms and nothing else: its default, the scroll, is prevented.
    for (let i = 0; i < 5; i++) expect(fireEvent.wheel(preview(), { deltaY: -120 })).toBe(false);
    expect(zoom()).toBe('125%');
    fireEvent.wheel(preview(), { deltaX: 50, deltaY: 0 });
    expect(zoom()).toBe('120%');
    // Repeated steps add up in floating point.
    await waitFor(() => {
      const drawn = photoDraw()!.split(' ')[2].split(',').map(Number);
      [27.5, 146.5, 240, 120].forEach((value, i) => expect(drawn[i]).toBeCloseTo(value, 9));
    });
    for (let i = 0; i < 200; i++) fireEvent.wheel(preview(), { deltaY: -1 });
    expect(zoom()).toBe('1000%');
    expect(screen.getByLabelText('缩放 (Zoom)')).toHaveValue('5');
    fireEvent.change(screen.getByLabelText('缩放 (Zoom)'), { target: { value: '0.5' } });
    expect(zoom()).toBe('50%');
  });

  it('pans one canvas pixel per screen pixel while a button is held over the preview', async () => {
    render(<IdPhotoMaker />);
    await load(295, 413);
    fireEvent.mouseDown(preview(), { clientX: 100, clientY: 100 });
    fireEvent.mouseMove(preview(), { clientX: 110, clientY: 95 });
    fireEvent.mouseMove(preview(), { clientX: 130, clientY: 95 });
    fireEvent.mouseLeave(preview());
    fireEvent.mouseMove(preview(), { clientX: 300, clientY: 300 });
    await waitFor(() => expect(photoDraw()).toBe('draw photo 30,-5,295,413'));
    // The size changes; scale and offsets stay, so the photo is centred on the new canvas, shifted alike.
    fireEvent.click(screen.getByText('二寸 (413x579px)'));
    await waitFor(() => expect(photoDraw()).toBe('draw photo 89,78,295,413'));
  });

  it('applies brightness then contrast to the photo layer\'s pixels with the CSS filter formulas', async () => {
    render(<IdPhotoMaker />);
    await load(295, 413);
    const [brightness, contrast] = screen.getAllByRole('slider').slice(1);
    fireEvent.change(brightness, { target: { value: '150' } });
    fireEvent.change(contrast, { target: { value: '50' } });
    // 0.8 × 1.5 held to 1, then (1 − 0.5) × 0.5 + 0.5 = 0.75 → 191; alpha kept.
    await waitFor(() => expect(putPixels.at(-1)).toEqual([191, 191, 191, 255]));
  });

  it('resets everything but the size for a new photo, and withdraws the old one, named, when a file does not decode', async () => {
    render(<IdPhotoMaker />);
    await load(295, 413);
    fireEvent.click(screen.getByText('二寸 (413x579px)'));
    fireEvent.wheel(preview(), { deltaY: 10 });
    expect(zoom()).toBe('95%');

    worker.holdPicture.mockRejectedValueOnce(new Error('not a picture'));
    chooseInPicker(new File(['x'], 'bad.jpg'));
    expect(await screen.findByRole('alert')).toHaveTextContent('bad.jpg：无法读取该图片，请换一张图片试试');
    expect(screen.queryByAltText('ID Photo Preview')).toBeNull();
    expect(screen.getByText('下载证件照').closest('button')).toBeDisabled();
    expect(screen.getByText('上传照片')).toBeInTheDocument();

    await load(100, 100);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(zoom()).toBe('100%');
    expect(screen.getByText('二寸 (413x579px)').closest('button')).toHaveAttribute('aria-pressed', 'true');
  });

  it('saves the result as Vexa证件照_<ms>.jpg', async () => {
    render(<IdPhotoMaker />);
    await load(295, 413);
    fireEvent.click(screen.getByText('下载证件照'));
    await waitFor(() => expect(saveImage).toHaveBeenCalledOnce());
    const options = saveImage.mock.calls[0][0];
    const data = await options.data;
    expect(data).toBeInstanceOf(Blob);
    expect(data.type).toBe('image/jpeg');
    expect(options.mimeType).toBe('image/jpg');
    expect(options.fileName).toMatch(/^Vexa证件照_\d{13}\.jpg$/);
  });

  describe('saves the photo and settings shown at the press, never an earlier drawing', () => {
    const saves = () => savedTexts(saveImage);
    // Drawings that end only when told to, each "JPEG" naming the size chosen and the photo's width.
    const slowDrawings = (slow: ReturnType<typeof heldBack>) =>
      worker.renderScene.mockImplementation((scene: Scene & { kind: 'id-photo' }) =>
        slow.later(() => new Blob([`${scene.settings.size} of ${scene.size.width}`], { type: 'image/jpeg' })),
      );

    it('a size chosen while its drawing is made; nothing from a new pick until the new photo is shown', async () => {
      render(<IdPhotoMaker />);
      await load(295, 413);
      const slow = heldBack();
      slowDrawings(slow);
      fireEvent.click(screen.getByText('二寸 (413x579px)'));
      fireEvent.click(screen.getByText('下载证件照'));
      expect(await saves()).toEqual([BEING_MADE]);
      await slow.finish();
      await waitFor(async () => expect(await saves()).toEqual(['2inch of 295']));

      const decoding = heldBack();
      worker.holdPicture.mockImplementationOnce(() => decoding.later(() => heldPicture(600, 800, 8)));
      chooseInPicker(new File(['x'], 'next.jpg', { type: 'image/jpeg' }));
      const save = () => screen.getByText('下载证件照').closest('button')!;
      // Neither shown nor saved from the pick on: a busy sign in the preview's place.
      expect(screen.getByRole('status')).toHaveTextContent('图片读取中...');
      expect(screen.queryByAltText('ID Photo Preview')).toBeNull();
      expect(save()).toBeDisabled();
      fireEvent.click(save());
      await decoding.finish();
      // Decoded, its first drawing still being made.
      expect(screen.getByRole('status')).toBeInTheDocument();
      expect(save()).toBeDisabled();
      fireEvent.click(save());
      await slow.finish();
      await screen.findByAltText('ID Photo Preview');
      expect(screen.queryByRole('status')).toBeNull();
      expect(await saves()).toEqual(['2inch of 295']);
      fireEvent.click(save());
      await slow.finish();
      await waitFor(async () => expect(await saves()).toEqual(['2inch of 295', '2inch of 600']));
    });

    it('a new photo pressed for the moment its drawing shows', async () => {
      render(<IdPhotoMaker />);
      await load(295, 413);
      worker.renderScene.mockImplementation((scene: Scene & { kind: 'id-photo' }) => Promise.resolve(new Blob([`of ${scene.size.width}`])));
      let decoded!: () => void;
      worker.holdPicture.mockImplementationOnce(() => new Promise((resolve) => (decoded = () => resolve(heldPicture(600, 800, 8)))));
      chooseInPicker(new File(['x'], 'next.jpg', { type: 'image/jpeg' }));
      // Pressed by the page itself the moment the new photo's drawing is on screen, as a person's click
      // can come before the effects of that render have run.
      const area = screen.getByTestId('id-photo-preview');
      new MutationObserver((_changes, observer) => {
        if (!area.querySelector('img')) return;
        observer.disconnect();
        fireEvent.click(screen.getByText('下载证件照'));
      }).observe(area, { childList: true, subtree: true });
      decoded();
      await waitFor(async () => expect(await saves()).toEqual(['of 600']));
    });
  });
});
