import { act, fireEvent, screen } from '@testing-library/react';
import { type Mock, vi } from 'vitest';
import { chunkCrc } from '../tools/image/crc32';

// Stand-ins that the image tools' view tests share. The modules they replace are mocked in each test
// file itself, where the test runner hoists `vi.mock`.

/** A picture as `loadImageFile` resolves it, with only what the views read: its source and pixel size. */
export const decodedPicture = (width: number, height: number, src = 'data:image/png;base64,AAAA') =>
  ({ src, naturalWidth: width, naturalHeight: height }) as HTMLImageElement;

/**
 * A picture as `holdPicture` resolves it: its number in the worker, its size, a stand-in for its
 * scaled-down copy and that copy encoded for an image element.
 */
export const heldPicture = (width: number, height: number, pictureId = 7) => ({
  pictureId,
  size: { width, height },
  copy: { width, height, close: vi.fn() } as unknown as ImageBitmap,
  shown: new Blob(['copy'], { type: 'image/jpeg' }),
});

/**
 * Stands in for the page's object URLs, which the test environment lacks: each Blob gets "blob:1",
 * "blob:2", … in turn (kept in `blobs`), and the addresses given back are listed in `revoked`, until
 * `vi.restoreAllMocks()`.
 */
export function stubObjectUrls(): { revoked: string[]; blobs: Map<string, Blob> } {
  const blobs = new Map<string, Blob>();
  const revoked: string[] = [];
  vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
    const url = `blob:${blobs.size + 1}`;
    blobs.set(url, blob as Blob);
    return url;
  });
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => {
    revoked.push(url);
  });
  return { revoked, blobs };
}

/** Chooses `file` in the view's image picker, as the system's file chooser hands it over. */
export function chooseInPicker(file: File): void {
  fireEvent.change(screen.getByTestId('image-picker-input'), { target: { files: [file] } });
}

/** Stands in for `encodeCanvas`: a blob of the given type whose text is the canvas's width. */
export const encodeWidthAsText = (canvas: HTMLCanvasElement, type: string) =>
  Promise.resolve(new Blob([`${canvas.width}`], { type }));

/**
 * Makes `getContext` of every canvas answer `contextFor(canvas)`, a stand-in holding only what the view
 * calls, until `vi.restoreAllMocks()`.
 */
export function stubCanvasContext(contextFor: (canvas: HTMLCanvasElement) => object): void {
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function (this: HTMLCanvasElement) {
    return contextFor(this);
  } as unknown as HTMLCanvasElement['getContext']);
}

/** Stands, in `savedTexts`, for a picture a save was given while it is still being made. */
export const BEING_MADE = '(being made)';

/**
 * What each call of a stand-in for `saveImage` was given to save (a Blob or bytes, or a promise of them),
 * as text: `BEING_MADE` for a promise not settled yet, "(none)" for one that gave no picture.
 */
export const savedTexts = (saveImage: Mock) =>
  Promise.all(
    saveImage.mock.calls.map(async ([options]) => {
      const data: unknown = await Promise.race([(options as { data: unknown }).data, Promise.resolve(BEING_MADE)]);
      if (data === BEING_MADE || data === null) return data ?? '(none)';
      return new Blob([data as BlobPart]).text();
    }),
  );

/**
 * Results held back, as a slow decoding, encoding or drawing gives them: `later(value)` is a promise that
 * `finish()` resolves with `value()` (made then), for every one given out by then, in turn.
 */
export function heldBack(): { later<T>(value: () => T): Promise<T>; finish(): Promise<void> } {
  const waiting: (() => void)[] = [];
  return {
    later: (value) => new Promise((resolve) => waiting.push(() => resolve(value()))),
    finish: () => act(async () => waiting.splice(0).forEach((end) => end())),
  };
}

/** A 1 × 1 RGB PNG whole as far as its structure shows: its signature, then IHDR, IDAT and IEND, each with its CRC. */
export function wholePng(): Uint8Array<ArrayBuffer> {
  const chunk = (type: string, data: number[]) => {
    const typeAndData = new Uint8Array([...type].map((letter) => letter.charCodeAt(0)).concat(data));
    const crc = chunkCrc(typeAndData);
    const length = data.length;
    return [length >>> 24, (length >>> 16) & 0xff, (length >>> 8) & 0xff, length & 0xff, ...typeAndData, crc >>> 24, (crc >>> 16) & 0xff, (crc >>> 8) & 0xff, crc & 0xff];
  };
  const header = [0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0];
  return new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, ...chunk('IHDR', header), ...chunk('IDAT', [0x78, 1, 1, 4, 0, 0xfb, 0xff, 0, 0, 0, 0, 0]), ...chunk('IEND', [])]);
}
