import { describe, expect, it } from 'vitest';
import { naturalRegion, pointerPosition, rescaleBox } from './CropBox';

describe('pointerPosition', () => {
  const touch = (x: number, y: number) => ({ clientX: x, clientY: y });
  it.each([
    ['a mouse event', { clientX: 5, clientY: 7 }, { x: 5, y: 7 }],
    ['a touch move', { clientX: 0, clientY: 0, touches: [touch(1, 2), touch(3, 4)], changedTouches: [touch(9, 9)] }, { x: 1, y: 2 }],
    ['a touch end (no current touch)', { touches: [], changedTouches: [touch(8, 6)] }, { x: 8, y: 6 }],
    ['an event with empty touch lists', { clientX: 3, clientY: 4, touches: [], changedTouches: [] }, { x: 3, y: 4 }],
  ])('takes %s', (_, event, expected) => {
    expect(pointerPosition(event)).toEqual(expected);
  });
});

describe('naturalRegion', () => {
  it('scales a box on a 4000 × 3000 picture displayed at 800 × 600 by 5', () => {
    expect(naturalRegion({ x: 100, y: 50, width: 200, height: 150 }, { width: 800, height: 600 }, { width: 4000, height: 3000 })).toEqual({
      sourceX: 500,
      sourceY: 250,
      sourceWidth: 1000,
      sourceHeight: 750,
      width: 1000,
      height: 750,
    });
  });

  it('drops the fractions of the canvas size but not of the source', () => {
    const region = naturalRegion({ x: 0.5, y: 0, width: 200.7, height: 99.9 }, { width: 400, height: 300 }, { width: 800, height: 600 });
    expect(region).toMatchObject({ sourceX: 1, sourceWidth: 401.4, width: 401, sourceHeight: 199.8, height: 199 });
  });

  it.each([
    ['a box sticking out right and below', { x: 700, y: 500, width: 200, height: 200 }, { sourceX: 3500, sourceWidth: 500, sourceY: 2500, sourceHeight: 500 }],
    ['a box starting left of and above the picture', { x: -10, y: -20, width: 110, height: 120 }, { sourceX: 0, sourceWidth: 500, sourceY: 0, sourceHeight: 500 }],
    ['a box of zero size', { x: 100, y: 100, width: 0, height: -5 }, { sourceWidth: 1, width: 1, sourceHeight: 1, height: 1 }],
    ['a box wholly outside', { x: 900, y: 700, width: 50, height: 50 }, { sourceX: 3999, sourceWidth: 1, sourceY: 2999, sourceHeight: 1 }],
  ])('holds %s inside the picture with at least one pixel', (_, box, expected) => {
    expect(naturalRegion(box, { width: 800, height: 600 }, { width: 4000, height: 3000 })).toMatchObject(expected);
  });

  it.each([
    [{ width: 0, height: 0 }, { width: 10, height: 10 }],
    [{ width: 10, height: 10 }, { width: 0, height: 0 }],
  ])('gives nothing for a picture without a displayed or natural size', (displayed, natural) => {
    expect(naturalRegion({ x: 0, y: 0, width: 10, height: 10 }, displayed, natural)).toBeNull();
  });
});

describe('rescaleBox', () => {
  it('keeps the same region of a picture shown at another size', () => {
    expect(rescaleBox({ x: 400, y: 200, width: 200, height: 100 }, { width: 1000, height: 600 }, { width: 500, height: 300 })).toEqual({
      x: 200,
      y: 100,
      width: 100,
      height: 50,
    });
  });

  it('leaves the box alone when there was no displayed size yet', () => {
    const box = { x: 0, y: 0, width: 150, height: 150 };
    expect(rescaleBox(box, { width: 0, height: 0 }, { width: 500, height: 300 })).toBe(box);
  });
});
