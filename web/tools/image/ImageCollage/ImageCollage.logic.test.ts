import { describe, expect, it } from 'vitest';
import {
  collageFileName,
  dragCollageCropBox,
  firstCollageCropBox,
  gridShape,
  planCollage,
} from './ImageCollage.logic';

const size = (width: number, height: number) => ({ width, height });

describe('gridShape', () => {
  it.each([
    [1, 1, 1],
    [2, 2, 1],
    [3, 2, 2],
    [4, 2, 2],
    [5, 3, 2],
    [6, 3, 2],
    [7, 3, 3],
    [8, 3, 3],
    [9, 3, 3],
    [10, 4, 3],
  ])('lays %i pictures out in %i columns and %i rows', (count, columns, rows) => {
    expect(gridShape(count)).toEqual({ columns, rows });
  });
});

describe('planCollage', () => {
  const three = [size(100, 50), size(61, 80), size(40, 30)];

  it.each(['vertical', 'horizontal', 'grid'] as const)('gives one picture exactly its size in the %s layout', (layout) => {
    expect(planCollage([size(123, 45)], layout, 50)).toEqual({ width: 123, height: 45, positions: [{ x: 0, y: 0 }] });
  });

  it('stacks vertically, centring narrower pictures (on a half pixel for an odd difference)', () => {
    expect(planCollage(three, 'vertical', 10)).toEqual({
      width: 100,
      height: 50 + 80 + 30 + 20,
      positions: [
        { x: 0, y: 0 },
        { x: 19.5, y: 60 },
        { x: 30, y: 150 },
      ],
    });
  });

  it('joins horizontally, centring lower pictures', () => {
    expect(planCollage(three, 'horizontal', 10)).toEqual({
      width: 100 + 61 + 40 + 20,
      height: 80,
      positions: [
        { x: 0, y: 15 },
        { x: 110, y: 0 },
        { x: 181, y: 25 },
      ],
    });
  });

  it('puts three pictures in a 2 × 2 grid of the largest cell, the fourth cell left empty', () => {
    expect(planCollage(three, 'grid', 10)).toEqual({
      width: 100 * 2 + 10,
      height: 80 * 2 + 10,
      positions: [
        { x: 0, y: 15 },
        { x: 110 + 19.5, y: 0 },
        { x: 30, y: 90 + 25 },
      ],
    });
  });

  it.each([
    [0, 400],
    [50, 550],
  ])('with spacing %i joins four 100 px wide pictures horizontally %i px wide', (spacing, width) => {
    expect(planCollage([size(100, 10), size(100, 10), size(100, 10), size(100, 10)], 'horizontal', spacing).width).toBe(width);
  });

  it('fills ten grid cells row by row in four columns', () => {
    const plan = planCollage(Array.from({ length: 10 }, () => size(10, 20)), 'grid', 5);
    expect(plan).toMatchObject({ width: 4 * 10 + 3 * 5, height: 3 * 20 + 2 * 5 });
    expect(plan.positions[3]).toEqual({ x: 45, y: 0 });
    expect(plan.positions[4]).toEqual({ x: 0, y: 25 });
    expect(plan.positions[9]).toEqual({ x: 15, y: 50 });
  });
});

describe('crop dialog box', () => {
  const picture = size(500, 400);
  const start = { x: 50, y: 40, width: 400, height: 320 };

  it('places a new box centred over 80 % of each side', () => {
    expect(firstCollageCropBox(picture)).toEqual(start);
  });

  it.each([
    ['tl up and left beyond the corner: 0, 0 and growing to the far edges', 'tl', -500, -500, { x: 0, y: 0, width: 500, height: 400 }],
    ['tl up and left a little: the far edges stay', 'tl', -30, -20, { x: 20, y: 20, width: 430, height: 340 }],
    ['tl right past 20 px wide: the 20 px box slides with the pointer', 'tl', 400, 0, { x: 450, y: 40, width: 20, height: 320 }],
    ['tl right past the far edge: a 20 px box at the right edge', 'tl', 470, 350, { x: 480, y: 380, width: 20, height: 20 }],
    ['tl far beyond the far corner: still inside with 20 px sides', 'tl', 5000, 5000, { x: 480, y: 380, width: 20, height: 20 }],
    ['br beyond the right and bottom: stops at the edges', 'br', 500, 500, { x: 50, y: 40, width: 450, height: 360 }],
    ['br far up and left: 20 px at its corner', 'br', -1000, -1000, { x: 50, y: 40, width: 20, height: 20 }],
    ['tr 10 right and 10 up', 'tr', 10, -10, { x: 50, y: 30, width: 410, height: 330 }],
    ['a move beyond the right and bottom: pushed back to end at the edges', null, 500, 500, { x: 100, y: 80, width: 400, height: 320 }],
    ['a move beyond the left and top: held at 0', null, -500, -500, { x: 0, y: 0, width: 400, height: 320 }],
  ] as const)('drags %s', (_, handle, dx, dy, expected) => {
    expect(dragCollageCropBox(start, handle, dx, dy, picture)).toEqual(expected);
  });

  it.each([
    ['a move', null],
    ['a tl drag', 'tl'],
    ['a br drag', 'br'],
  ] as const)('keeps %s on a picture displayed smaller than 20 px inside it with a positive size', (_, handle) => {
    const tiny = size(12, 8);
    const box = dragCollageCropBox(firstCollageCropBox(tiny), handle, 7, 7, tiny);
    expect(box).toEqual({ x: 0, y: 0, width: 12, height: 8 });
  });
});

it('names the saved collage "Vexa拼图_" with the milliseconds and ".jpg"', () => {
  expect(collageFileName(1700000000123)).toBe('Vexa拼图_1700000000123.jpg');
});
