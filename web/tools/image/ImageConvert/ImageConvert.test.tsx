import { act, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { downloadFailedMessage } from '../../../shell/linkDownload';
import { wholePng } from '../../../testing/imageViews';
import { joiningPhotoPieces } from '../../../testing/hostReplies';
import ImageConvert from './ImageConvert';

// The view's states and conversions, with the decoding and the encoder stood in for.
const encoder = vi.hoisted(() => ({
  calls: [] as { type: string; quality: number | undefined; settle: (blob: Blob | null) => void }[],
}));
const loader = vi.hoisted(() => ({ fails: false, loads: 0 }));

vi.mock('../loadImageFile', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  loadImageFile: vi.fn(async () => {
    loader.loads++;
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
}));

const file = (name: string, type = 'image/png') => new File([new Uint8Array(8)], name, { type });
const convertButton = () => screen.getByRole('button', { name: /开始转换/ }) as HTMLButtonElement;

function pick(files: File[]) {
  fireEvent.change(screen.getByTestId('image-picker-input'), { target: { files } });
}

async function settle(call: number, type: string) {
  await act(async () => encoder.calls[call].settle(new Blob([new Uint8Array(5)], { type })));
}

beforeEach(() => {
  encoder.calls = [];
  loader.fails = false;
  loader.loads = 0;
  URL.createObjectURL = vi.fn(() => 'blob:result');
  URL.revokeObjectURL = vi.fn();
});

afterEach(() => {
  globalThis.HostBridge = undefined;
});

// A start marker, one segment, a scan and its end: a whole JPEG as far as its structure shows.
const JPEG_BYTES = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 4, 1, 2, 0xff, 0xda, 0, 2, 7, 7, 0xff, 0xd9]);
const photo = (name: string) => new File([JPEG_BYTES], name, { type: 'image/jpeg' });

const PNG_BYTES = wholePng();
const pngPhoto = (name: string) => new File([PNG_BYTES], name, { type: 'image/png' });

type HostCall = { command: string; args: unknown; headers?: Record<string, string> };

/** The program's window: the host answers each command through `answers` (a throw is its rejection). */
function fakeHost(answers: Record<string, (args: unknown) => unknown>): HostCall[] {
  const calls: HostCall[] = [];
  globalThis.HostBridge = joiningPhotoPieces(async (command, args, options) => {
    calls.push({ command, args, headers: options?.headers });
    return answers[command](args);
  });
  return calls;
}

const commandsOf = (calls: HostCall[]) => calls.map((call) => call.command);

describe('ImageConvert', () => {
  it('keeps the button disabled and grey without a file, blue and enabled after a pick', () => {
    render(<ImageConvert />);
    expect(screen.getByText('点击上传图片')).toBeInTheDocument();
    expect(convertButton()).toBeDisabled();
    expect(convertButton()).toHaveClass('cursor-not-allowed', 'bg-slate-200');
    fireEvent.click(convertButton());
    expect(encoder.calls).toHaveLength(0);
    pick([file('sunset.png')]);
    expect(convertButton()).toBeEnabled();
    expect(convertButton()).toHaveClass('bg-blue-600');
    expect(screen.getByText('sunset.png')).toBeInTheDocument();
    expect(screen.getByText('image/png')).toBeInTheDocument();
    expect(screen.getByText('更换文件')).toBeInTheDocument();
    expect(screen.getByRole('combobox')).toHaveValue('image/jpeg');
  });

  it.each([
    ['image/jpeg', 'JPG / JPEG', 'jpg'],
    ['image/png', 'PNG', 'png'],
    ['image/webp', 'WEBP', 'webp'],
    ['image/bmp', 'BMP', 'bmp'],
  ])('converts to %s and offers "下载 %s" as converted_<ms>.%s', async (value, label, ext) => {
    render(<ImageConvert />);
    pick([file('sunset.png')]);
    fireEvent.change(screen.getByRole('combobox'), { target: { value } });
    fireEvent.click(convertButton());
    expect(screen.getByTestId('convert-busy')).toBeInTheDocument();
    expect(screen.getByTestId('convert-busy').closest('button')).toBeDisabled();
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(1));
    expect(encoder.calls[0]).toMatchObject({ type: value, quality: 0.92 });
    await settle(0, value);
    expect(screen.getByText('转换成功！')).toBeInTheDocument();
    const link = screen.getByRole('link', { name: `下载 ${label}` });
    expect(link).toHaveAttribute('href', 'blob:result');
    expect(link.getAttribute('download')).toMatch(new RegExp(`^converted_\\d{13}\\.${ext}$`));
  });

  it('drops the result on another target, another file and "继续转换", and converts afresh on each press', async () => {
    render(<ImageConvert />);
    pick([file('a.png')]);
    for (const [step, change] of [
      () => fireEvent.change(screen.getByRole('combobox'), { target: { value: 'image/png' } }),
      () => pick([file('b.png')]),
      () => fireEvent.click(screen.getByText('继续转换')),
    ].entries()) {
      fireEvent.click(convertButton());
      await vi.waitFor(() => expect(encoder.calls).toHaveLength(step + 1));
      await settle(step, encoder.calls[step].type);
      expect(screen.getByText('转换成功！')).toBeInTheDocument();
      change();
      expect(screen.queryByText('转换成功！')).toBeNull();
      expect(convertButton()).toBeEnabled();
    }
    expect(loader.loads).toBe(3);
    expect(screen.getByText('b.png')).toBeInTheDocument();
    expect(screen.getByRole('combobox')).toHaveValue('image/png');
  });

  // A slow conversion of what was shown before never delivers for what is shown now.
  it.each([
    ['the target changed', () => fireEvent.change(screen.getByRole('combobox'), { target: { value: 'image/webp' } }), 'image/webp', 'a.png'],
    ['another file was picked', () => pick([file('b.png')]), 'image/jpeg', 'b.png'],
  ])('drops a conversion that ends after %s', async (_change, change, type, shown) => {
    render(<ImageConvert />);
    pick([file('a.png')]);
    fireEvent.click(convertButton());
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(1));
    change();
    expect(convertButton()).toBeEnabled();
    await settle(0, 'image/jpeg');
    expect(screen.queryByText('转换成功！')).toBeNull();
    expect(screen.queryByRole('link')).toBeNull();
    expect(screen.getByText(shown)).toBeInTheDocument();
    fireEvent.click(convertButton());
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(2));
    expect(encoder.calls[1].type).toBe(type);
    await settle(1, type);
    expect(screen.getByText('转换成功！')).toBeInTheDocument();
  });

  it('ends busy with a message and no result when the file cannot be decoded', async () => {
    loader.fails = true;
    render(<ImageConvert />);
    pick([file('broken.png')]);
    fireEvent.click(convertButton());
    expect(await screen.findByRole('alert')).toHaveTextContent('broken.png：无法读取该图片，请换一张图片试试');
    expect(convertButton()).toBeEnabled();
    expect(screen.queryByText('转换成功！')).toBeNull();
    expect(encoder.calls).toHaveLength(0);
  });

  describe('a photo to BMP in the program\'s window', () => {
    const toBmp = () => fireEvent.change(screen.getByRole('combobox'), { target: { value: 'image/bmp' } });

    it('is kept by the host, saved from there under the offered name and dropped with its result', async () => {
      let kept = 0;
      const calls = fakeHost({
        convert_photo: () => ({ held: String(++kept), size: 36_000_054 }),
        save_held_file: () => 'converted.bmp',
        drop_held_file: () => null,
      });
      // In strict mode, as the development build runs it: effects set up, cleaned up and set up again.
      const { unmount } = render(
        <StrictMode>
          <ImageConvert />
        </StrictMode>,
      );
      pick([photo('phone.jpg')]);
      toBmp();
      fireEvent.click(convertButton());
      expect(await screen.findByText('转换成功！')).toBeInTheDocument();
      expect(calls[0]).toMatchObject({ command: 'convert_photo', headers: { format: 'bmp' } });
      expect(Array.from(calls[0].args as Uint8Array)).toEqual(Array.from(JPEG_BYTES));
      expect(encoder.calls).toHaveLength(0);
      expect(screen.queryByRole('link')).toBeNull();
      fireEvent.click(screen.getByRole('button', { name: '下载 BMP' }));
      await vi.waitFor(() => expect(commandsOf(calls)).toContain('save_held_file'));
      const saved = calls.find((call) => call.command === 'save_held_file')?.args as { held: string; name: string };
      expect(saved.held).toBe('1');
      expect(saved.name).toMatch(/^converted_\d{13}\.bmp$/);
      expect(commandsOf(calls)).toEqual(['convert_photo', 'save_held_file']);
      // Each kept file is let go of once its result is gone: "继续转换", another pick, leaving the tool.
      fireEvent.click(screen.getByText('继续转换'));
      await vi.waitFor(() => expect(calls.at(-1)).toEqual({ command: 'drop_held_file', args: { held: '1' }, headers: undefined }));
      fireEvent.click(convertButton());
      expect(await screen.findByText('转换成功！')).toBeInTheDocument();
      pick([photo('other.jpg')]);
      await vi.waitFor(() => expect(calls.at(-1)).toEqual({ command: 'drop_held_file', args: { held: '2' }, headers: undefined }));
      fireEvent.click(convertButton());
      expect(await screen.findByText('转换成功！')).toBeInTheDocument();
      unmount();
      await vi.waitFor(() => expect(calls.at(-1)).toEqual({ command: 'drop_held_file', args: { held: '3' }, headers: undefined }));
      expect(commandsOf(calls).filter((command) => command === 'drop_held_file')).toHaveLength(3);
    });

    it('tells the user as of a failed download when the host cannot save the file', async () => {
      fakeHost({
        convert_photo: () => ({ held: '1', size: 54 }),
        save_held_file: () => {
          throw 'save_held_file: no free name';
        },
        drop_held_file: () => null,
      });
      const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
      render(<ImageConvert />);
      pick([photo('phone.jpg')]);
      toBmp();
      fireEvent.click(convertButton());
      fireEvent.click(await screen.findByRole('button', { name: '下载 BMP' }));
      await vi.waitFor(() => expect(alert).toHaveBeenCalledOnce());
      expect(alert.mock.calls[0][0]).toMatch(new RegExp(`^${downloadFailedMessage('converted_')}\\d{13}\\.bmp$`));
      alert.mockRestore();
    });

    it('is converted on the page as before when the host leaves the photo to it', async () => {
      encoder.calls = [];
      const calls = fakeHost({
        convert_photo: () => {
          throw { kind: 'left', reason: 'convert_photo: a colour space other than YCbCr, RGB or grey' };
        },
        drop_held_file: () => null,
      });
      render(<ImageConvert />);
      pick([photo('cmyk.jpg')]);
      toBmp();
      fireEvent.click(convertButton());
      await vi.waitFor(() => expect(encoder.calls).toHaveLength(1));
      expect(encoder.calls[0].type).toBe('image/bmp');
      await settle(0, 'image/bmp');
      expect(screen.getByRole('link', { name: '下载 BMP' })).toHaveAttribute('href', 'blob:result');
      // The BMP asked for, then the photo judged before the page converts it.
      expect(calls.map(({ command, headers }) => [command, headers?.format])).toEqual([
        ['convert_photo', 'bmp'],
        ['convert_photo', 'check'],
      ]);
    });

    it.each([
      ['refuses a photo the host finds damaged', () => { throw { kind: 'damaged', reason: 'convert_photo: the decoder warned about the file' }; }, '无法读取该图片，请换一张图片试试'],
      ['reports a host that keeps no file', () => ({ held: 7 }), '图片处理失败，请换一张图片试试'],
      ['reports a host command that fails', () => { throw 'invalid argument `format` of command `convert_photo`'; }, '图片处理失败，请换一张图片试试'],
    ])('%s, never converting it on the page', async (_, answer, message) => {
      const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
      const calls = fakeHost({ convert_photo: answer, drop_held_file: () => null });
      render(<ImageConvert />);
      pick([photo('broken.jpg')]);
      toBmp();
      fireEvent.click(convertButton());
      expect(await screen.findByRole('alert')).toHaveTextContent(message);
      expect(encoder.calls).toHaveLength(0);
      expect(loader.loads).toBe(0);
      expect(commandsOf(calls)).toEqual(['convert_photo']);
      logged.mockRestore();
    });

    it('lets go of a file kept for a conversion that ends after another file was picked', async () => {
      let answer: (kept: unknown) => void = () => undefined;
      const calls = fakeHost({
        convert_photo: () => new Promise((settleKept) => (answer = settleKept)),
        drop_held_file: () => null,
      });
      render(<ImageConvert />);
      pick([photo('first.jpg')]);
      toBmp();
      fireEvent.click(convertButton());
      await vi.waitFor(() => expect(commandsOf(calls)).toEqual(['convert_photo']));
      pick([photo('second.jpg')]);
      await act(async () => answer({ held: '5', size: 54 }));
      await vi.waitFor(() => expect(calls.at(-1)).toEqual({ command: 'drop_held_file', args: { held: '5' }, headers: undefined }));
      expect(screen.queryByText('转换成功！')).toBeNull();
      expect(screen.getByText('second.jpg')).toBeInTheDocument();
    });
  });

  const WEBP_BYTES = new Uint8Array([0x52, 0x49, 0x46, 0x46, 8, 0, 0, 0, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x20]);
  it.each([
    ['image/jpeg', { quality: '0.92', job: 'convert' }, () => JPEG_BYTES.slice().buffer],
    ['image/webp', { quality: '0.92', format: 'webp', job: 'convert' }, () => WEBP_BYTES.slice().buffer],
    ['image/bmp', { format: 'bmp', job: 'convert' }, () => ({ held: '2', size: 54 })],
    ['image/png', { format: 'png', job: 'convert' }, () => ({ held: '2', size: 57 })],
  ])("in the program's window, names its job in a photo's conversion to %s and drops silently one a newer replaced", async (value, headers, made) => {
    const conversions: { answer: (reply: unknown) => void; reject: (error: unknown) => void }[] = [];
    const calls = fakeHost({
      convert_photo: () => new Promise((answer, reject) => conversions.push({ answer, reject })),
      drop_held_file: () => null,
    });
    render(<ImageConvert />);
    fireEvent.change(screen.getByRole('combobox'), { target: { value } });
    pick([photo('first.jpg')]);
    fireEvent.click(convertButton());
    await vi.waitFor(() => expect(conversions).toHaveLength(1));
    pick([photo('second.jpg')]);
    fireEvent.click(convertButton());
    await vi.waitFor(() => expect(conversions).toHaveLength(2));
    await act(async () => conversions[0].reject({ kind: 'replaced', reason: 'replaced by a newer conversion' }));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByTestId('convert-busy')).toBeInTheDocument();
    await act(async () => conversions[1].answer(made()));
    expect(screen.getByText('转换成功！')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
    // Neither conversion done again on the page, nor the replaced photo judged for it.
    expect(calls.map((call) => [call.command, call.headers])).toEqual([
      ['convert_photo', headers],
      ['convert_photo', headers],
    ]);
    expect(encoder.calls).toHaveLength(0);
    expect(loader.loads).toBe(0);
  });

  describe("a PNG photo in the program's window", () => {
    it.each([
      ['image/jpeg', { quality: '0.92', job: 'convert' }, () => JPEG_BYTES.slice().buffer, 'link'],
      ['image/webp', { quality: '0.92', format: 'webp', job: 'convert' }, () => WEBP_BYTES.slice().buffer, 'link'],
      ['image/png', { format: 'png', job: 'convert' }, () => ({ held: '3', size: 57 }), 'button'],
      ['image/bmp', { format: 'bmp', job: 'convert' }, () => ({ held: '4', size: 54 }), 'button'],
    ])('is converted to %s by the host', async (value, headers, made, download) => {
      const calls = fakeHost({ convert_photo: made, drop_held_file: () => null });
      render(<ImageConvert />);
      fireEvent.change(screen.getByRole('combobox'), { target: { value } });
      pick([pngPhoto('drawing.png')]);
      fireEvent.click(convertButton());
      expect(await screen.findByText('转换成功！')).toBeInTheDocument();
      expect(calls[0]).toMatchObject({ command: 'convert_photo', headers });
      expect(Array.from(calls[0].args as Uint8Array)).toEqual(Array.from(PNG_BYTES));
      expect(screen.getByRole(download as 'link' | 'button', { name: /^下载 / })).toBeInTheDocument();
      expect(encoder.calls).toHaveLength(0);
      expect(loader.loads).toBe(0);
    });

    it('left to the page, is converted there without being judged by the host first', async () => {
      const calls = fakeHost({
        convert_photo: () => {
          throw { kind: 'left', reason: 'convert_photo: a colour profile, an animation or an orientation (iCCP), which the web view draws' };
        },
        drop_held_file: () => null,
      });
      render(<ImageConvert />);
      fireEvent.change(screen.getByRole('combobox'), { target: { value: 'image/png' } });
      pick([pngPhoto('profiled.png')]);
      fireEvent.click(convertButton());
      await vi.waitFor(() => expect(encoder.calls).toHaveLength(1));
      expect(encoder.calls[0].type).toBe('image/png');
      await settle(0, 'image/png');
      expect(screen.getByRole('link', { name: '下载 PNG' })).toHaveAttribute('href', 'blob:result');
      expect(calls.map(({ command, headers }) => [command, headers?.format])).toEqual([['convert_photo', 'png']]);
    });
  });

  it('withdraws the earlier result when the same file is refused on a later press', async () => {
    render(<ImageConvert />);
    pick([file('a.png')]);
    fireEvent.click(convertButton());
    await vi.waitFor(() => expect(encoder.calls).toHaveLength(1));
    await settle(0, 'image/jpeg');
    expect(screen.getByText('转换成功！')).toBeInTheDocument();
    loader.fails = true;
    fireEvent.click(convertButton());
    expect(await screen.findByRole('alert')).toHaveTextContent('a.png：无法读取该图片，请换一张图片试试');
    expect(screen.queryByText('转换成功！')).toBeNull();
    expect(screen.queryByRole('link')).toBeNull();
  });

  it('names the files of a pick it does not take and converts the first picture', async () => {
    render(<ImageConvert />);
    pick([file('notes.txt', 'text/plain'), file('a.png'), file('b.png')]);
    expect(screen.getByRole('alert')).toHaveTextContent('以下文件未能打开： notes.txt：不是图片 b.png：此工具一次只处理一张图片，已取第一张');
    expect(screen.getByTitle('a.png')).toBeInTheDocument();
  });
});
