import { describe, expect, it } from 'vitest';
import {
  applyBrightnessContrast,
  brightnessContrastTable,
  DEFAULT_ID_PHOTO_SETTINGS,
  idPhotoFileName,
  photoPlacement,
  photoSizes,
  settingsForNewPhoto,
  wheelScale,
  zoomLabel,
} from './IdPhotoMaker.logic';

describe('photoSizes', () => {
  it('offers one inch and two inch canvases', () => {
    expect(photoSizes['1inch']).toEqual({ w: 295, h: 413, label: '一寸 (295x413px)' });
    expect(photoSizes['2inch']).toEqual({ w: 413, h: 579, label: '二寸 (413x579px)' });
  });
});

describe('photoPlacement', () => {
  const settings = { ...DEFAULT_ID_PHOTO_SETTINGS };
  it.each([
    ['a larger photo at scale 1 shows only its middle', { width: 600, height: 800 }, settings, { x: -152.5, y: -193.5, width: 600, height: 800 }],
    ['a 4,000 px photo at scale 0.1 is 400 px wide', { width: 4000, height: 3000 }, { ...settings, scale: 0.1 }, { x: -52.5, y: 56.5, width: 400, height: 300 }],
    ['the offsets shift it right and down', { width: 295, height: 413 }, { ...settings, offsetX: 30, offsetY: -12 }, { x: 30, y: -12, width: 295, height: 413 }],
    ['on the two-inch canvas it stays centred, shifted by the same offsets', { width: 295, height: 413 }, { ...settings, size: '2inch', offsetX: 30, offsetY: -12 }, { x: 89, y: 71, width: 295, height: 413 }],
  ] as const)('%s', (_, photo, chosen, placement) => {
    const result = photoPlacement(photo, chosen);
    expect(result.x).toBeCloseTo(placement.x, 9);
    expect(result.y).toBeCloseTo(placement.y, 9);
    expect(result.width).toBeCloseTo(placement.width, 9);
    expect(result.height).toBeCloseTo(placement.height, 9);
  });
});

describe('wheelScale', () => {
  it('grows by 0.05 per step up: five steps from 1 give 1.25 (label 125%)', () => {
    let scale = 1;
    for (let i = 0; i < 5; i++) scale = wheelScale(scale, -100);
    expect(scale).toBeCloseTo(1.25, 12);
    expect(zoomLabel(scale)).toBe('125%');
  });

  it.each([
    ['down', 100, 0.95],
    ['sideways only (no vertical movement)', 0, 0.95],
    ['up', -1, 1.05],
  ])('a wheel turned %s gives %d from 1', (_, deltaY, expected) => {
    expect(wheelScale(1, deltaY)).toBeCloseTo(expected, 12);
  });

  it.each([
    [10, -1, 10, '1000%'],
    [9.98, -1, 10, '1000%'],
    [0.01, 1, 0.01, '1%'],
    [0.03, 1, 0.01, '1%'],
  ])('holds %d to 0.01 … 10', (scale, deltaY, expected, label) => {
    expect(wheelScale(scale, deltaY)).toBe(expected);
    expect(zoomLabel(wheelScale(scale, deltaY))).toBe(label);
  });
});

describe('settingsForNewPhoto', () => {
  it('resets brightness, contrast, scale and offsets and keeps the size', () => {
    expect(settingsForNewPhoto({ size: '2inch', brightness: 150, contrast: 50, scale: 3, offsetX: 5, offsetY: -7 })).toEqual({
      ...DEFAULT_ID_PHOTO_SETTINGS,
      size: '2inch',
    });
  });
});

describe('brightness and contrast on the pixels', () => {
  it.each([
    // brightness 150 then contrast 50: 0.8 → 1.2 held to 1 → 0.75.
    [150, 50, 204, 191],
    [100, 100, 77, 77],
    [50, 100, 200, 100],
    [100, 150, 255, 255],
    [100, 150, 51, 13],
    [100, 50, 0, 64],
    [150, 150, 0, 0],
  ])('brightness %i %% and contrast %i %% take %i to %i', (brightness, contrast, value, expected) => {
    expect(brightnessContrastTable(brightness, contrast)[value]).toBe(expected);
  });

  it('changes the colour channels and leaves alpha alone', () => {
    const pixels = new Uint8ClampedArray([204, 0, 255, 0, 100, 100, 100, 128]);
    applyBrightnessContrast(pixels, 150, 50);
    expect(Array.from(pixels)).toEqual([191, 64, 191, 0, 139, 139, 139, 128]);
  });
});

it('names the saved photo "Vexa证件照_" with the milliseconds and ".jpg"', () => {
  expect(idPhotoFileName(1700000000123)).toBe('Vexa证件照_1700000000123.jpg');
});
