import { act, fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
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
    expect(await screen.findByRole('alert')).toHaveTextContent('无法读取该图片，请换一张图片试试');
    expect(convertButton()).toBeEnabled();
    expect(screen.queryByText('转换成功！')).toBeNull();
    expect(encoder.calls).toHaveLength(0);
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
    expect(await screen.findByRole('alert')).toHaveTextContent('无法读取该图片，请换一张图片试试');
    expect(screen.queryByText('转换成功！')).toBeNull();
    expect(screen.queryByRole('link')).toBeNull();
  });
});
