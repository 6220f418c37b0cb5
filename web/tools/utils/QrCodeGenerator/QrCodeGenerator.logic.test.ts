import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  colourFromPicker,
  downloadFileName,
  fetchQrImage,
  imageFormatOf,
  qrImageAddress,
  type QrSettings,
} from './QrCodeGenerator.logic';

const BASE = 'https://qr.example';
const settings = (content: string, size = 200, foreground = '000000', background = 'ffffff'): QrSettings => ({
  content,
  size,
  foreground,
  background,
});
const query = (content: string) =>
  `${BASE}/v1/create-qr-code/?size=200x200&data=${content}&color=000000&bgcolor=ffffff&margin=10`;

describe('qrImageAddress', () => {
  it.each([
    ['a web address', 'https://www.tollen.example', 'https%3A%2F%2Fwww.tollen.example'],
    ['query characters', 'a&b=c?d#e/f:g+h', 'a%26b%3Dc%3Fd%23e%2Ff%3Ag%2Bh'],
    ['characters that stand as they are', "AZaz09-_.!~*'()", "AZaz09-_.!~*'()"],
    ['blanks only', '   ', '%20%20%20'],
    ['percent and other ASCII', '100% "ok" <x> [y] {z} |\\^`', '100%25%20%22ok%22%20%3Cx%3E%20%5By%5D%20%7Bz%7D%20%7C%5C%5E%60'],
    ['line breaks', 'a\nb\r\nc', 'a%0Ab%0D%0Ac'],
    ['Chinese as its UTF-8 bytes', '二维码', '%E4%BA%8C%E7%BB%B4%E7%A0%81'],
    ['a character outside the BMP', '😀', '%F0%9F%98%80'],
    ['a lone high surrogate, sent as U+FFFD', 'a\uD800b', 'a%EF%BF%BDb'],
    ['a lone low surrogate at the end', 'a\uDC00', 'a%EF%BF%BD'],
    ['two high surrogates before a low one', '\uD83D\uD83D\uDE00', '%EF%BF%BD%F0%9F%98%80'],
  ])('encodes %s in data only', (_, content, encoded) => {
    expect(qrImageAddress(BASE, settings(content))).toBe(query(encoded));
  });

  it.each([
    [100, 'ff0000', '00ff00', '?size=100x100&data=x&color=ff0000&bgcolor=00ff00&margin=10'],
    [1000, '123abc', 'ffffff', '?size=1000x1000&data=x&color=123abc&bgcolor=ffffff&margin=10'],
  ])('size %i and colours %s / %s', (size, foreground, background, expected) => {
    expect(qrImageAddress(BASE, settings('x', size, foreground, background))).toBe(`${BASE}/v1/create-qr-code/${expected}`);
  });

  it.each([
    ['#ff0000', 'ff0000'],
    ['#FFAA00', 'ffaa00'],
    ['#000000', '000000'],
  ])('the picker value %s is kept as %s', (value, kept) => {
    expect(colourFromPicker(value)).toBe(kept);
  });
});

const JPEG = Uint8Array.of(0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01);
const PNG = Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13);
const GIF = new TextEncoder().encode('GIF89a\x01\x00\x01\x00');
const WEBP = new TextEncoder().encode('RIFF\x24\x00\x00\x00WEBPVP8 ');
const HTML = new TextEncoder().encode('<!doctype html><p>error</p>');
const JSON_BODY = new TextEncoder().encode('{"error":"too long"}');

describe('image formats and file names', () => {
  it.each([
    ['JPEG', JPEG, 'jpg'],
    ['PNG', PNG, 'png'],
    ['GIF', GIF, 'gif'],
    ['WebP', WEBP, 'webp'],
    ['HTML', HTML, null],
    ['JSON', JSON_BODY, null],
    ['nothing', new Uint8Array(0), null],
    ['a cut JPEG start', JPEG.subarray(0, 2), null],
  ])('%s is %s', (_, bytes, extension) => {
    expect(imageFormatOf(bytes)?.extension ?? null).toBe(extension);
  });

  it('names a download after the time and the format', () => {
    expect(downloadFileName(1700000000000, 'jpg')).toBe('Vexa二维码_1700000000000.jpg');
  });
});

describe('fetchQrImage', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  const answer = (body: Uint8Array, status = 200, type = 'image/jpeg') => () =>
    Promise.resolve(new Response(body as BodyInit, { status, headers: type ? { 'Content-Type': type } : {} }));

  it.each([
    ['a JPEG', JPEG, 'image/jpeg', 'Vexa二维码_42.jpg', 'image/jpeg'],
    ['a PNG, named for what it holds', PNG, 'image/png', 'Vexa二维码_42.png', 'image/png'],
  ])('hands on %s unchanged, named with the time after reading', async (_, body, type, fileName, mimeType) => {
    const fetch = vi.fn(answer(body, 200, type));
    const image = await fetchQrImage('https://qr.example/x', { fetch, now: () => 42 });
    expect(fetch).toHaveBeenCalledWith('https://qr.example/x', expect.objectContaining({ signal: expect.any(AbortSignal) }));
    expect(new Uint8Array(await image.data.arrayBuffer())).toEqual(body);
    expect(image.fileName).toBe(fileName);
    expect(image.mimeType).toBe(mimeType);
  });

  it.each([
    ['an error status, even with an image body', answer(JPEG, 500), 'the service answered 500'],
    ['a not-found status', answer(HTML, 404, 'text/html'), 'the service answered 404'],
    ['an HTML page with status 200', answer(HTML, 200, 'text/html'), 'the service answered no image (text/html)'],
    ['an empty body', answer(new Uint8Array(0), 200, ''), 'the service answered no image (no type)'],
    ['a refused connection', () => Promise.reject(new TypeError('Failed to fetch')), 'Failed to fetch'],
  ])('rejects %s', async (_, fetch, message) => {
    await expect(fetchQrImage('https://qr.example/x', { fetch })).rejects.toThrow(message);
  });

  it('rejects when the service has not answered within the time limit', async () => {
    vi.useFakeTimers();
    const fetch = vi.fn(
      (_: unknown, init?: RequestInit) =>
        new Promise<Response>((_resolve, reject) => init?.signal?.addEventListener('abort', () => reject(init.signal?.reason))),
    );
    const pending = fetchQrImage('https://qr.example/x', { fetch, timeoutMs: 20_000 });
    const outcome = expect(pending).rejects.toThrow('no answer within 20000 ms');
    await vi.advanceTimersByTimeAsync(19_999);
    expect(vi.getTimerCount()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    await outcome;
  });
});
