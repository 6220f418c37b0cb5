import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BEING_MADE, chooseInPicker, encodeWidthAsText, heldBack, heldPicture, savedTexts, stubCanvasContext, stubObjectUrls } from '../../../testing/imageViews';
import ImageWatermark from './ImageWatermark';

const saveImage = vi.hoisted(() => vi.fn());
vi.mock('../../../shell/HelperSave', () => ({ saveImage }));
const encodeCanvas = vi.hoisted(() => vi.fn());
const holdPicture = vi.hoisted(() => vi.fn());
const renderSceneBytes = vi.hoisted(() => vi.fn());
vi.mock('../encodeImage', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  encodeCanvas,
  holdPicture,
  releasePicture: vi.fn(),
  renderSceneBytes,
}));

// What the last drawing did, as text: the font and colour in force and every text drawn.
let drawings: { size: string; font: string; fillStyle: string; calls: string[] }[];

beforeEach(() => {
  drawings = [];
  stubCanvasContext((canvas) => {
    const drawing = { size: `${canvas.width}x${canvas.height}`, font: '', fillStyle: '', calls: [] as string[] };
    drawings.push(drawing);
    return {
      set font(value: string) {
        drawing.font = value;
      },
      set fillStyle(value: string) {
        drawing.fillStyle = value;
      },
      // Ten pixels per character.
      measureText: (text: string) => ({ width: text.length * 10 }),
      drawImage: (_: unknown, x: number, y: number) => drawing.calls.push(`image ${x},${y}`),
      fillText: (text: string, x: number, y: number) => drawing.calls.push(`text ${text} ${x},${y}`),
      save: () => drawing.calls.push('save'),
      restore: () => drawing.calls.push('restore'),
      translate: (x: number, y: number) => drawing.calls.push(`translate ${x},${y}`),
      scale: (x: number, y: number) => drawing.calls.push(`scale ${x},${y}`),
      rotate: (radians: number) => drawing.calls.push(`rotate ${Math.round((radians * 180) / Math.PI)}`),
    };
  });
  encodeCanvas.mockImplementation(encodeWidthAsText);
  stubObjectUrls();
  saveImage.mockReset();
  holdPicture.mockReset();
  renderSceneBytes.mockReset();
});

afterEach(() => vi.restoreAllMocks());

async function load(width: number, height: number) {
  // A picture no larger than its copy: the page draws it whole.
  holdPicture.mockResolvedValueOnce(heldPicture(width, height));
  const before = drawings.length;
  chooseInPicker(new File(['x'], 'p.png', { type: 'image/png' }));
  await waitFor(() => expect(drawings.length).toBeGreaterThan(before));
  await screen.findByAltText('Preview');
}

const lastDrawing = () => drawings.at(-1)!;
const texts = () => lastDrawing().calls.filter((call) => call.startsWith('text'));

describe('ImageWatermark', () => {
  it('starts without a picture: the dashed box opens the picker and the save is disabled', () => {
    render(<ImageWatermark />);
    expect(screen.getByText('下载处理后的图片').closest('button')).toBeDisabled();
    expect(screen.getByText('支持 JPG, PNG, WebP 等常见格式')).toBeInTheDocument();
    const click = vi.spyOn(screen.getByTestId('image-picker-input'), 'click');
    fireEvent.click(screen.getByText('点击上传图片'));
    expect(click).toHaveBeenCalledOnce();
  });

  it('stamps "Tollen" at the bottom right, sized for the picture, and redraws on every change', async () => {
    render(<ImageWatermark />);
    await load(1000, 600);
    expect(screen.getByText('40px')).toBeInTheDocument();
    expect(lastDrawing()).toEqual({
      size: '1000x600',
      font: 'bold 40px Arial, "Microsoft YaHei", "Noto Sans CJK SC", sans-serif',
      fillStyle: 'rgba(204, 204, 204, 0.8)',
      calls: ['image 0,0', 'text Tollen 920,580'],
    });

    fireEvent.change(screen.getByPlaceholderText('输入文字...'), { target: { value: 'AB' } });
    fireEvent.click(screen.getByText('↖'));
    fireEvent.click(screen.getByLabelText('#ef4444'));
    fireEvent.change(screen.getByLabelText('透明度'), { target: { value: '0.35' } });
    expect(screen.getByText('35%')).toBeInTheDocument();
    await waitFor(() => expect(lastDrawing().fillStyle).toBe('rgba(239, 68, 68, 0.35)'));
    expect(texts()).toEqual(['text AB 20,60']);
  });

  it('tiles the turned pattern, showing its two sliders only for the pattern and keeping their values', async () => {
    render(<ImageWatermark />);
    await load(400, 300);
    expect(screen.queryByText('旋转角度')).toBeNull();
    fireEvent.click(screen.getByText('平铺全屏'));
    expect(screen.getByText('80px')).toBeInTheDocument();
    expect(screen.getByText('-30°')).toBeInTheDocument();
    await waitFor(() => expect(lastDrawing().calls).toContain('rotate -30'));
    const calls = lastDrawing().calls;
    expect(calls.slice(1, 5)).toEqual(['save', 'translate 200,150', 'rotate -30', 'translate -200,-150']);
    expect(calls.at(-1)).toBe('restore');
    // Diagonal 500: rows every 20 + 80 px and columns every 60 + 80 px over 1,250 px each way.
    expect(texts()).toHaveLength(Math.ceil(1250 / 100) * Math.ceil(1250 / 140));

    fireEvent.change(screen.getByLabelText('旋转角度'), { target: { value: '45' } });
    fireEvent.click(screen.getByText('•'));
    expect(screen.queryByText('旋转角度')).toBeNull();
    fireEvent.click(screen.getByText('平铺全屏'));
    expect(screen.getByText('45°')).toBeInTheDocument();
    expect(screen.getByText('80px')).toBeInTheDocument();
  });

  it('ends the pattern of an empty text on a picture 2 px wide (a step of 0) and still gives a result', async () => {
    render(<ImageWatermark />);
    await load(2, 2);
    fireEvent.change(screen.getByPlaceholderText('输入文字...'), { target: { value: '' } });
    fireEvent.click(screen.getByText('平铺全屏'));
    expect(screen.getByText('0px')).toBeInTheDocument();
    await waitFor(() => expect(lastDrawing().calls).toContain('restore'));
    expect(texts()).toEqual([]);
    expect(screen.getByText('下载处理后的图片').closest('button')).toBeEnabled();
  });

  it('saves the stamped picture as Vexa水印-<ms>.jpg', async () => {
    render(<ImageWatermark />);
    await load(300, 200);
    fireEvent.click(screen.getByText('下载处理后的图片'));
    await waitFor(() => expect(saveImage).toHaveBeenCalledOnce());
    const options = saveImage.mock.calls[0][0];
    const data = await options.data;
    expect(data).toBeInstanceOf(Blob);
    expect(data.type).toBe('image/jpeg');
    expect(options.mimeType).toBe('image/jpg');
    expect(options.fileName).toMatch(/^Vexa水印-\d{13}\.jpg$/);
    expect(encodeCanvas).toHaveBeenLastCalledWith(expect.any(HTMLCanvasElement), 'image/jpeg', 0.9);
  });

  describe('saves what was shown at the press, never an earlier drawing', () => {
    const saves = () => savedTexts(saveImage);
    // Encodings that end only when told to, each "JPEG" holding `what` of its canvas.
    const slowEncodings = (slow: ReturnType<typeof heldBack>, what: (canvas: HTMLCanvasElement) => string) =>
      encodeCanvas.mockImplementation((canvas: HTMLCanvasElement, type: string) => {
        const text = what(canvas);
        return slow.later(() => new Blob([text], { type }));
      });

    it('the text typed last, while its drawing is still being encoded and the preview shows the one before', async () => {
      render(<ImageWatermark />);
      await load(400, 300);
      const slow = heldBack();
      slowEncodings(slow, () => texts().join());
      fireEvent.change(screen.getByPlaceholderText('输入文字...'), { target: { value: 'New' } });
      fireEvent.click(screen.getByText('下载处理后的图片'));
      expect(screen.getByTestId('saving')).toBeInTheDocument();
      expect(await saves()).toEqual([BEING_MADE]);
      await slow.finish();
      await waitFor(async () => expect(await saves()).toEqual(['text New 360,290']));
    });

    it('nothing from a pick until the new picture is shown: a busy sign instead, then the new picture', async () => {
      render(<ImageWatermark />);
      await load(800, 600);
      // The worker's decoding of a photo, and from then on every encoding and drawing, ends only when told to.
      const decoding = heldBack();
      const slow = heldBack();
      holdPicture.mockImplementationOnce(() => decoding.later(() => heldPicture(4000, 3000, 8)));
      chooseInPicker(new File(['x'], 'photo.jpg', { type: 'image/jpeg' }));
      const save = () => screen.getByText('下载处理后的图片').closest('button')!;
      // At once, before the decoding: the earlier picture is gone and cannot be saved.
      expect(screen.getByRole('status')).toHaveTextContent('图片读取中...');
      expect(screen.queryByAltText('Preview')).toBeNull();
      expect(save()).toBeDisabled();
      fireEvent.click(save());

      slowEncodings(slow, (canvas) => `${canvas.width}`);
      renderSceneBytes.mockImplementation((scene: { size: { width: number } }, pictureIds: number[]) =>
        slow.later(() => new Blob([`full ${scene.size.width} of ${pictureIds.join()}`])),
      );
      await decoding.finish();
      expect(screen.getByText('160px')).toBeInTheDocument();
      // Decoded, its preview still being drawn: the earlier preview is not shown in its place.
      expect(screen.getByRole('status')).toHaveTextContent('图片读取中...');
      expect(screen.queryByAltText('Preview')).toBeNull();
      expect(save()).toBeDisabled();
      await slow.finish();
      await screen.findByAltText('Preview');
      expect(screen.queryByRole('status')).toBeNull();
      expect(saveImage).not.toHaveBeenCalled();
      fireEvent.click(save());
      expect(await saves()).toEqual([BEING_MADE]);
      await slow.finish();
      await waitFor(async () => expect(await saves()).toEqual(['full 4000 of 8']));
    });
  });

  it('withdraws the picture and its result for a file that does not decode, and names it; the settings stay', async () => {
    render(<ImageWatermark />);
    await load(1000, 600);
    fireEvent.change(screen.getByPlaceholderText('输入文字...'), { target: { value: 'Kept' } });
    holdPicture.mockRejectedValueOnce(new Error('not a picture'));
    chooseInPicker(new File(['x'], 'bad.png'));
    expect(await screen.findByRole('alert')).toHaveTextContent('bad.png：无法读取该图片，请换一张图片试试');
    expect(screen.queryByAltText('Preview')).toBeNull();
    expect(screen.getByText('下载处理后的图片').closest('button')).toBeDisabled();

    await load(3000, 2000);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText('120px')).toBeInTheDocument();
    expect(screen.getByPlaceholderText('输入文字...')).toHaveValue('Kept');
  });
});
