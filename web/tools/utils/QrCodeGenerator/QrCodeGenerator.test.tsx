import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { saveImage } from '../../../shell/HelperSave';
import { QR_SERVICE_BASE } from '../../../shell/settings';
import QrCodeGenerator from './QrCodeGenerator';

vi.mock('../../../shell/HelperSave', () => ({ saveImage: vi.fn(async () => undefined) }));

const JPEG = Uint8Array.of(0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 0x4a, 0x46, 0x49, 0x46, 0, 1);
const content = () => screen.getByLabelText('内容 (链接或文本)');
const download = () => act(async () => fireEvent.click(screen.getByRole('button', { name: '下载二维码' })));

describe('QrCodeGenerator', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    vi.mocked(saveImage).mockClear();
  });

  it('starts from the maker\'s site at the compiled-in service, and sends a lone surrogate as U+FFFD', () => {
    render(<QrCodeGenerator />);
    expect(screen.getByAltText('QR Code').getAttribute('src')).toBe(
      `${QR_SERVICE_BASE}/v1/create-qr-code/?size=200x200&data=https%3A%2F%2Fwww.tollen.example&color=000000&bgcolor=ffffff&margin=10`,
    );
    fireEvent.change(content(), { target: { value: 'a\uD800' } });
    expect(screen.getByAltText('QR Code').getAttribute('src')).toContain('&data=a%EF%BF%BD&');
    fireEvent.change(content(), { target: { value: '' } });
    expect(screen.queryByAltText('QR Code')).toBeNull();
    expect(screen.getByRole('button', { name: '下载二维码' })).toBeDisabled();
  });

  it('saves the image the service answered, named .jpg with the time after reading', async () => {
    vi.spyOn(globalThis, 'fetch').mockResolvedValue(new Response(JPEG, { headers: { 'Content-Type': 'image/jpeg' } }));
    render(<QrCodeGenerator />);
    await download();
    expect(saveImage).toHaveBeenCalledTimes(1);
    const [options] = vi.mocked(saveImage).mock.calls[0];
    expect(options.fileName).toMatch(/^Vexa二维码_\d{13}\.jpg$/);
    expect(options.mimeType).toBe('image/jpeg');
    expect(new Uint8Array(await (options.data as Blob).arrayBuffer())).toEqual(JPEG);
  });

  it.each([
    ['an error status', () => Promise.resolve(new Response(JPEG, { status: 500 }))],
    ['a page instead of an image', () => Promise.resolve(new Response('<html></html>', { headers: { 'Content-Type': 'text/html' } }))],
    ['no connection', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('after %s logs the failure, alerts and saves nothing', async (_, answer) => {
    vi.spyOn(globalThis, 'fetch').mockImplementation(answer);
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    render(<QrCodeGenerator />);
    await download();
    expect(log).toHaveBeenCalledWith('Download failed:', expect.any(Error));
    expect(alert).toHaveBeenCalledWith('下载失败，请长按图片保存');
    expect(saveImage).not.toHaveBeenCalled();
  });
});
