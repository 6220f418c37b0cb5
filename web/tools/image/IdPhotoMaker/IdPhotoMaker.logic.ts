// The ID photo's arithmetic: the two canvas sizes, the settings and how zoom and pan change them, where
// the photo lands on the canvas, brightness and contrast on the pixels, and the name of the saved file.

export type PhotoSizeKey = '1inch' | '2inch';

export const photoSizes: Readonly<Record<PhotoSizeKey, { w: number; h: number; label: string }>> = {
  '1inch': { w: 295, h: 413, label: '一寸 (295x413px)' },
  '2inch': { w: 413, h: 579, label: '二寸 (413x579px)' },
};

export const PHOTO_SIZE_KEYS: readonly PhotoSizeKey[] = ['1inch', '2inch'];

export interface IdPhotoSettings {
  size: PhotoSizeKey;
  /** Percent, 100 leaves the photo as it is. */
  brightness: number;
  /** Percent, 100 leaves the photo as it is. */
  contrast: number;
  /** Canvas pixels per photo pixel. */
  scale: number;
  /** Shift right of centred, canvas pixels. */
  offsetX: number;
  /** Shift down from centred, canvas pixels. */
  offsetY: number;
}

export const DEFAULT_ID_PHOTO_SETTINGS: IdPhotoSettings = {
  size: '1inch',
  brightness: 100,
  contrast: 100,
  scale: 1,
  offsetX: 0,
  offsetY: 0,
};

export const WHEEL_STEP = 0.05;
export const SCALE_MIN = 0.01;
export const WHEEL_SCALE_MAX = 10;

/** The settings for a newly loaded photo: all back to their start values except the chosen size. */
export function settingsForNewPhoto(current: IdPhotoSettings): IdPhotoSettings {
  return { ...DEFAULT_ID_PHOTO_SETTINGS, size: current.size };
}

/**
 * The scale after one wheel event: 0.05 larger for a wheel turned up (vertical delta below 0), 0.05
 * smaller for any other event, held to 0.01 … 10 and not rounded.
 */
export function wheelScale(scale: number, deltaY: number): number {
  const next = deltaY < 0 ? scale + WHEEL_STEP : scale - WHEEL_STEP;
  return Math.min(WHEEL_SCALE_MAX, Math.max(SCALE_MIN, next));
}

/** The zoom label: the scale in whole percent. */
export function zoomLabel(scale: number): string {
  return `${Math.round(scale * 100)}%`;
}

/** Where the photo is drawn on the canvas: scaled, centred, then shifted by the offsets; not rounded. */
export function photoPlacement(
  photo: { width: number; height: number },
  settings: Pick<IdPhotoSettings, 'size' | 'scale' | 'offsetX' | 'offsetY'>,
): { x: number; y: number; width: number; height: number } {
  const canvas = photoSizes[settings.size];
  const width = photo.width * settings.scale;
  const height = photo.height * settings.scale;
  return {
    x: (canvas.w - width) / 2 + settings.offsetX,
    y: (canvas.h - height) / 2 + settings.offsetY,
    width,
    height,
  };
}

const clampUnit = (value: number) => Math.min(1, Math.max(0, value));

/**
 * The colour channel lookup of brightness(b %) followed by contrast(c %), with the formulas of the CSS
 * filter functions: brightness multiplies a channel (0 to 1) by b / 100, contrast maps it to
 * (v − 0.5) × c / 100 + 0.5, each result held to 0 … 1. Index and value are 8-bit channel values.
 */
export function brightnessContrastTable(brightness: number, contrast: number): Uint8ClampedArray {
  const table = new Uint8ClampedArray(256);
  for (let value = 0; value < 256; value++) {
    const bright = clampUnit((value / 255) * (brightness / 100));
    const contrasted = clampUnit((bright - 0.5) * (contrast / 100) + 0.5);
    table[value] = Math.round(contrasted * 255);
  }
  return table;
}

/**
 * Applies brightness then contrast to RGBA pixels in place (as from getImageData: not premultiplied);
 * alpha is left as it is. Done on the pixels because not every web view applies a canvas filter.
 */
export function applyBrightnessContrast(pixels: Uint8ClampedArray, brightness: number, contrast: number): void {
  if (brightness === 100 && contrast === 100) return;
  const table = brightnessContrastTable(brightness, contrast);
  for (let i = 0; i < pixels.length; i += 4) {
    pixels[i] = table[pixels[i]];
    pixels[i + 1] = table[pixels[i + 1]];
    pixels[i + 2] = table[pixels[i + 2]];
  }
}

/** The proposed name of a saved ID photo: "Vexa证件照_" and the milliseconds since 1970. */
export function idPhotoFileName(nowMs: number): string {
  return `Vexa证件照_${nowMs}.jpg`;
}
