import { describe, expect, it } from 'vitest';
import { clampToPicture, cropFileName, firstCropBox, moveCropBox, resizeCropBox } from './ImageCropper.logic';

const shown = (width: number, height: number) => ({ width, height });

describe('firstCropBox', () => {
  it.each([
    [shown(1000, 600), { x: 400, y: 200, width: 200, height: 200 }],
    [shown(150, 100), { x: 0, y: 0, width: 150, height: 100 }],
    [shown(300, 120), { x: 50, y: 0, width: 200, height: 120 }],
    [shown(200, 200), { x: 0, y: 0, width: 200, height: 200 }],
    [shown(12, 8), { x: 0, y: 0, width: 12, height: 8 }],
  ])('centres 200 × 200 on a picture displayed %o, inside it', (displayed, box) => {
    expect(firstCropBox(displayed)).toEqual(box);
  });
});

describe('clampToPicture', () => {
  it.each([
    ['inside', { x: 10, y: 10, width: 50, height: 50 }, { x: 10, y: 10, width: 50, height: 50 }],
    ['past the left and top', { x: -30, y: -5, width: 100, height: 100 }, { x: 0, y: 0, width: 70, height: 95 }],
    ['past the right and bottom', { x: 250, y: 80, width: 100, height: 100 }, { x: 250, y: 80, width: 50, height: 20 }],
    ['past every edge', { x: -50, y: -50, width: 500, height: 500 }, { x: 0, y: 0, width: 300, height: 100 }],
  ])('holds a box %s', (_, box, expected) => {
    expect(clampToPicture(box, shown(300, 100))).toEqual(expected);
  });
});

describe('resizeCropBox', () => {
  const start = { x: 400, y: 200, width: 200, height: 200 };
  const picture = shown(1000, 600);

  it.each([
    ['br 50 left and 30 up', 'br', -50, -30, { x: 400, y: 200, width: 150, height: 170 }],
    ['br 100 right and 50 down', 'br', 100, 50, { x: 400, y: 200, width: 300, height: 250 }],
    ['tl far right and down: stops at 20 × 20, bottom-right fixed', 'tl', 5000, 5000, { x: 580, y: 380, width: 20, height: 20 }],
    ['tl beyond the picture corner: grows only to the edges', 'tl', -5000, -5000, { x: 0, y: 0, width: 600, height: 400 }],
    ['tr 30 right and 40 up', 'tr', 30, -40, { x: 400, y: 160, width: 230, height: 240 }],
    ['bl 30 right and 40 down', 'bl', 30, 40, { x: 430, y: 200, width: 170, height: 240 }],
    ['br past the right and bottom edges', 'br', 5000, 5000, { x: 400, y: 200, width: 600, height: 400 }],
  ] as const)('drags %s', (_, handle, dx, dy, expected) => {
    expect(resizeCropBox(start, handle, dx, dy, picture)).toEqual(expected);
  });

  it('never lets a side of a picture displayed smaller than 20 px exceed the picture', () => {
    const tiny = shown(12, 8);
    const box = resizeCropBox(firstCropBox(tiny), 'br', -50, -50, tiny);
    expect(box).toEqual({ x: 0, y: 0, width: 12, height: 8 });
  });
});

describe('moveCropBox', () => {
  const start = { x: 400, y: 200, width: 200, height: 200 };
  it.each([
    ['inside', 10, -20, { x: 410, y: 180 }],
    ['past the right and bottom: flush with the edge', 900, 900, { x: 800, y: 400 }],
    ['past the left and top: flush with the edge', -900, -900, { x: 0, y: 0 }],
  ])('moves the box %s, its size kept', (_, dx, dy, corner) => {
    expect(moveCropBox(start, dx, dy, shown(1000, 600))).toEqual({ ...corner, width: 200, height: 200 });
  });

  it('puts a box wider than the picture at 0', () => {
    expect(moveCropBox({ x: 0, y: 0, width: 150, height: 150 }, 10, 10, shown(100, 300))).toEqual({ x: 0, y: 10, width: 150, height: 150 });
  });
});

it('names the saved crop "Vexa裁剪_" with 13 digits and ".png"', () => {
  expect(cropFileName(1700000000123)).toBe('Vexa裁剪_1700000000123.png');
});
