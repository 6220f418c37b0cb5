import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { joiningPhotoPieces, packedReply, WHOLE_JPEG } from '../../../testing/hostReplies';
import ImageCompress from './ImageCompress';

// The view's states and runs, with the decoding and the encoder stood in for: jsdom decodes no pictures.
const encoder = vi.hoisted(() => ({
  calls: [] as { type: string; quality: number | undefined; settle: (blob: Blob | null) => void }[],
}));
const loader = vi.hoisted(() => ({ fails: false }));
// The worker's encoding, where a test turns it on: each call waits to be settled, and may first hand over
// the copy of the original it was asked for.
const worker = vi.hoisted(() => ({
  on: false,
  calls: [] as { file: Blob; quality: number; originalShown?: (copy: Blob) => void; settle: (blob: Blob | null) => void }[],
}));

vi.mock('../loadImageFile', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  loadImageFile: vi.fn(async () => {
    if (loader.fails) throw new Error('not a picture');
    return { naturalWidth: 4, naturalHeight: 3 };
  }),
}));
vi.mock('../naturalCanvas', () => ({ drawOnNaturalCanvas: vi.fn(() => ({ width: 4, height: 3 })) }));
vi.mock('../encodeImage', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  encodeCanvas: vi.fn(
    (_canvas: unknown, type: string, quality?: number) =>
      new Promise<Blob | null>((settle) => encoder.calls.push({ type, quality, settle })),
  ),
  encodesFilesOffThread: () => worker.on,
  encodeFile: vi.fn(
    (file: Blob, _type: string, quality: number, _previewSide?: number, originalShown?: (copy: Blob) => void) =>
      new Promise((resolve) => worker.calls.push({ file, quality, originalShown, settle: (blob) => resolve(blob && { blob }) })),
  ),
}));
vi.mock('../../../shell/linkDownload', () => ({ downloadViaLink: vi.fn() }));
const { downloadViaLink } = await import('../../../shell/linkDownload');

const bytes = (size: number, type = 'image/jpeg') => new Blob([new Uint8Array(size)], { type });
const file = (name: string, size: number, type: string) => new File([new Uint8Array(size)], name, { type });

function pick(files: File[]) {
  fireEvent.change(screen.getByTestId('image-picker-input'), { target: { files } });
}

async function settle(call: number, blob: Blob | null) {
  await act(async () => encoder.calls[call].settle(blob));
}

beforeEach(() => {
  encoder.calls = [];
  loader.fails = false;
  worker.on = false;
  worker.calls = [];
  vi.mocked(downloadViaLink).mockClear();
  // Each picture's URL names it: a file by its name, any other Blob by its size.
  URL.createObjectURL = vi.fn((blob: Blob) => `blob:${blob instanceof File ? blob.name : blob.size}`);
  URL.revokeObjectURL = vi.fn();
});

describe('ImageCompress', () => {
  it('starts empty, and a cancelled pick leaves it so', () => {
    render(<ImageCompress />);
    expect(screen.getByText('上传图片')).toBeInTheDocument();
    expect(screen.getByText('点击或拖拽上传图片')).toBeInTheDocument();
    expect(screen.getByText('支持 JPG, PNG, WEBP 等格式')).toBeInTheDocument();
    pick([]);
    expect(screen.getByText('点击或拖拽上传图片')).toBeInTheDocument();
    expect(screen.queryByText('下载图片')).toBeNull();
    expect(screen.getByText('本地处理，不上传服务器')).toBeInTheDocument();
  });

  it('works on a pick, then shows the result with its size and reduction and downloads it', async () => {
    render(<ImageCompress />);
    pick([file('photo.png', 2_000_000, 'image/png')]);
    expect(screen.getByText('重新上传')).toBeInTheDocument();
    expect(screen.getByText('处理中...')).toBeInTheDocument();
    expect(screen.getByText('1.91 MB')).toBeInTheDocument();
    expect(screen.getByTestId('quality-value')).toHaveTextContent('80%');
    expect(screen.queryByText('下载图片')).toBeNull();
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(1));
    expect(encoder.calls[0]).toMatchObject({ type: 'image/jpeg', quality: 0.8 });

    await settle(0, bytes(500_000));
    expect(screen.queryByText('处理中...')).toBeNull();
    expect(screen.getByAltText('Compressed')).toBeInTheDocument();
    expect(screen.getByTestId('result-size')).toHaveTextContent('488.28 KB-75%');
    fireEvent.click(screen.getByText('下载图片'));
    expect(downloadViaLink).toHaveBeenCalledWith(expect.any(Blob), 'photo_compressed.jpg');
  });

  it('keeps a PNG at full quality a PNG under its own extension, and shows growth with a plus', async () => {
    render(<ImageCompress />);
    pick([file('logo.PNG', 1000, 'image/png')]);
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(1));
    fireEvent.change(screen.getByLabelText('压缩率 (质量)'), { target: { value: '1.0' } });
    expect(screen.getByTestId('quality-value')).toHaveTextContent('100%');
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(2));
    expect(encoder.calls[1]).toMatchObject({ type: 'image/png', quality: 1 });
    await settle(1, bytes(1200, 'image/png'));
    expect(screen.getByTestId('result-size')).toHaveTextContent('1.17 KB+20%');
    fireEvent.click(screen.getByText('下载图片'));
    expect(downloadViaLink).toHaveBeenCalledWith(expect.any(Blob), 'logo_compressed.PNG');
  });

  it('shows and downloads only the run of the current quality when runs end out of order', async () => {
    render(<ImageCompress />);
    pick([file('holiday.photo.jpeg', 1000, 'image/jpeg')]);
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(1));
    const slider = screen.getByLabelText('压缩率 (质量)');
    fireEvent.change(slider, { target: { value: '0.5' } });
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(2));
    fireEvent.change(slider, { target: { value: '0.3' } });
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(3));
    expect(encoder.calls.map((call) => call.quality)).toEqual([0.8, 0.5, 0.3]);

    await settle(2, bytes(300));
    await settle(0, bytes(800));
    await settle(1, bytes(500));
    expect(screen.getByTestId('result-size')).toHaveTextContent('300 B-70%');
    fireEvent.click(screen.getByText('下载图片'));
    expect(vi.mocked(downloadViaLink).mock.calls[0][0].size).toBe(300);
    expect(vi.mocked(downloadViaLink).mock.calls[0][1]).toBe('holiday.photo_compressed.jpeg');
  });

  it('withdraws the earlier file\'s result while a new file is worked on, and offers only the newest file\'s', async () => {
    render(<ImageCompress />);
    pick([file('first.jpg', 1000, 'image/jpeg')]);
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(1));
    await settle(0, bytes(400));
    expect(screen.getByText('下载图片')).toBeInTheDocument();
    pick([file('second.jpg', 2000, 'image/jpeg')]);
    expect(screen.queryByText('下载图片')).toBeNull();
    expect(screen.getByText('处理中...')).toBeInTheDocument();
    // A third file picked while the second is still decoding: the second's result, ending late, is never offered.
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(2));
    pick([file('third.jpg', 3000, 'image/jpeg')]);
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(3));
    await settle(1, bytes(200));
    expect(screen.queryByText('下载图片')).toBeNull();
    expect(screen.getByText('处理中...')).toBeInTheDocument();
    await settle(2, bytes(300));
    fireEvent.click(screen.getByText('下载图片'));
    expect(vi.mocked(downloadViaLink).mock.calls[0][0].size).toBe(300);
    expect(vi.mocked(downloadViaLink).mock.calls[0][1]).toBe('third_compressed.jpg');
  });

  // The original's pane shows a scaled-down copy of the picture the encoding decodes: the photo is decoded
  // once for both panes. Only runs before a copy came ask for one.
  it('shows the copy of the picture its run decoded, asked for until one came', async () => {
    worker.on = true;
    render(<ImageCompress />);
    pick([file('photo.jpg', 5000, 'image/jpeg')]);
    await vi.waitFor(() => expect(worker.calls).toHaveLength(1));
    expect(screen.queryByAltText('Original')).toBeNull();
    const slider = screen.getByLabelText('压缩率 (质量)');
    fireEvent.change(slider, { target: { value: '0.5' } });
    await vi.waitFor(() => expect(worker.calls).toHaveLength(2));
    await act(async () => worker.calls[1].originalShown?.(bytes(40)));
    expect(screen.getByAltText('Original')).toHaveAttribute('src', 'blob:40');
    // The first run's copy, coming later, changes nothing; a later run does not ask.
    await act(async () => worker.calls[0].originalShown?.(bytes(41)));
    expect(screen.getByAltText('Original')).toHaveAttribute('src', 'blob:40');
    fireEvent.change(slider, { target: { value: '0.3' } });
    await vi.waitFor(() => expect(worker.calls).toHaveLength(3));
    expect(worker.calls.map((call) => [call.quality, call.originalShown !== undefined])).toEqual([
      [0.8, true],
      [0.5, true],
      [0.3, false],
    ]);
    await act(async () => worker.calls[2].settle(bytes(300)));
    expect(screen.getByAltText('Original')).toHaveAttribute('src', 'blob:40');
    expect(screen.getByAltText('Compressed')).toHaveAttribute('src', 'blob:300');
  });

  it('shows no copy of an earlier file, and the file itself where its run gave no copy', async () => {
    worker.on = true;
    render(<ImageCompress />);
    pick([file('first.jpg', 5000, 'image/jpeg')]);
    await vi.waitFor(() => expect(worker.calls).toHaveLength(1));
    pick([file('second.jpg', 6000, 'image/jpeg')]);
    await vi.waitFor(() => expect(worker.calls).toHaveLength(2));
    await act(async () => worker.calls[0].originalShown?.(bytes(40)));
    expect(screen.queryByAltText('Original')).toBeNull();
    await act(async () => worker.calls[1].settle(bytes(300)));
    expect(screen.getByAltText('Original')).toHaveAttribute('src', 'blob:second.jpg');
    // The same where the worker cannot be used and the page encodes.
    worker.on = false;
    pick([file('third.jpg', 7000, 'image/jpeg')]);
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(1));
    await settle(0, bytes(500));
    expect(screen.getByAltText('Original')).toHaveAttribute('src', 'blob:third.jpg');
  });

  it('ends busy with a message naming the file, nothing to save and nothing shown when the file cannot be decoded', async () => {
    loader.fails = true;
    render(<ImageCompress />);
    pick([file('broken.jpg', 10, 'image/jpeg')]);
    expect(await screen.findByRole('alert')).toHaveTextContent('broken.jpg：无法读取该图片，请换一张图片试试');
    expect(screen.queryByText('处理中...')).toBeNull();
    expect(screen.queryByText('下载图片')).toBeNull();
    // The URL of a picture shown is made after the render that asks for it.
    await act(async () => {});
    expect(screen.queryByAltText('Original')).toBeNull();
    expect(encoder.calls).toHaveLength(0);
  });

  it('ends busy with a message when the encoder gives no data', async () => {
    render(<ImageCompress />);
    pick([file('photo.jpg', 10, 'image/jpeg')]);
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(1));
    await settle(0, null);
    expect(screen.getByRole('alert')).toHaveTextContent('photo.jpg：图片处理失败，请换一张图片试试');
    expect(screen.queryByText('处理中...')).toBeNull();
    expect(screen.queryByText('下载图片')).toBeNull();
  });

  it('names a picked file that is not a picture and keeps the picture it has', async () => {
    render(<ImageCompress />);
    pick([file('photo.jpg', 10, 'image/jpeg')]);
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(1));
    pick([file('notes.txt', 5, 'text/plain')]);
    expect(screen.getByRole('alert')).toHaveTextContent('notes.txt：不是图片');
    expect(encoder.calls).toHaveLength(1);
    await settle(0, bytes(5));
    expect(screen.getByText('下载图片')).toBeInTheDocument();
  });

  describe("in the program's window", () => {
    afterEach(() => {
      globalThis.HostBridge = undefined;
    });

    /** A JPEG of `size` bytes, as the host makes one. */
    const madeJpeg = (size: number) => Object.assign(new Uint8Array(size), { 0: 0xff, 1: 0xd8, 2: 0xff, 3: 0xdb });

    it("drops silently a run's conversion that the next run's replaced, and shows the next one's", async () => {
      const conversions: { headers?: Record<string, string>; answer: (reply: ArrayBuffer) => void; reject: (error: unknown) => void }[] = [];
      globalThis.HostBridge = joiningPhotoPieces(
        (_command, _args, options) => new Promise((answer, reject) => conversions.push({ headers: options?.headers, answer, reject })),
      );
      render(<ImageCompress />);
      pick([new File([WHOLE_JPEG], 'photo.jpg', { type: 'image/jpeg' })]);
      await vi.waitFor(() => expect(conversions).toHaveLength(1));
      fireEvent.change(screen.getByLabelText('压缩率 (质量)'), { target: { value: '0.5' } });
      await vi.waitFor(() => expect(conversions).toHaveLength(2));
      expect(conversions.map((call) => call.headers?.job)).toEqual(['compress', 'compress']);

      await act(async () => conversions[0].reject({ kind: 'replaced', reason: 'replaced by a newer conversion' }));
      expect(screen.queryByRole('alert')).toBeNull();
      expect(screen.getByText('处理中...')).toBeInTheDocument();
      // The original's pane waits for the next run's copy, not the photo itself decoded on the page.
      expect(screen.queryByAltText('Original')).toBeNull();

      await act(async () => conversions[1].answer(packedReply(madeJpeg(50), madeJpeg(60), madeJpeg(70))));
      expect(screen.getByAltText('Original')).toHaveAttribute('src', 'blob:70');
      expect(screen.getByAltText('Compressed')).toHaveAttribute('src', 'blob:60');
      expect(screen.queryByRole('alert')).toBeNull();
      expect(conversions).toHaveLength(2);
      expect(worker.calls).toHaveLength(0);
      expect(encoder.calls).toHaveLength(0);
    });
  });
});
