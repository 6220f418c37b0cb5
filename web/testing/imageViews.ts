import { act, fireEvent, screen } from '@testing-library/react';
import { type Mock, vi } from 'vitest';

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
