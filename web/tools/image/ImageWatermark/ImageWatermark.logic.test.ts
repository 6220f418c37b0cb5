import { describe, expect, it } from 'vitest';
import {
  parseWatermarkColor,
  sizesForPicture,
  textPlacement,
  tilePoints,
  tileRotation,
  watermarkFileName,
  watermarkFillStyle,
  watermarkPositions,
} from './ImageWatermark.logic';

describe('sizesForPicture', () => {
  it.each([
    [1000, 40, 200],
    [400, 20, 80],
    [100, 20, 20],
    [3000, 120, 600],
    [1012, 40, 202],
    [1013, 41, 203],
    [2, 20, 0],
  ])('sets font size and gap for a picture %i px wide to %i and %i', (width, fontSize, gap) => {
    expect(sizesForPicture(width)).toEqual({ fontSize, gap });
  });
});

describe('parseWatermarkColor', () => {
  it.each([
    ['#cccccc', { r: 204, g: 204, b: 204 }],
    ['#EF4444', { r: 239, g: 68, b: 68 }],
    ['3b82f6', { r: 59, g: 130, b: 246 }],
    ['#fff', { r: 255, g: 255, b: 255 }],
    ['#12345g', { r: 255, g: 255, b: 255 }],
    ['', { r: 255, g: 255, b: 255 }],
  ])('reads %j', (color, rgb) => {
    expect(parseWatermarkColor(color)).toEqual(rgb);
  });

  it('fills with the opacity as alpha', () => {
    expect(watermarkFillStyle('#000000', 0.35)).toBe('rgba(0, 0, 0, 0.35)');
  });
});

describe('textPlacement', () => {
  // A 1000 × 600 picture, a text 200 px wide at 40 px: margin 20.
  const input = { width: 1000, height: 600, textWidth: 200, fontSize: 40 };
  it.each([
    ['tl', 20, 60],
    ['tm', 400, 60],
    ['tr', 780, 60],
    ['ml', 20, 320],
    ['mm', 400, 320],
    ['mr', 780, 320],
    ['bl', 20, 580],
    ['bm', 400, 580],
    ['br', 780, 580],
  ] as const)('puts %s at (%d, %d)', (position, x, y) => {
    expect(textPlacement(position, input)).toEqual({ x, y });
  });

  it('starts a text wider than the picture left of it at br', () => {
    expect(textPlacement('br', { ...input, textWidth: 1200 }).x).toBe(-220);
  });

  it('has the nine positions row by row', () => {
    expect(watermarkPositions.map((p) => p.label).join('')).toBe('↖↑↗←•→↙↓↘');
  });
});

describe('tilePoints', () => {
  // A 300 × 400 picture: diagonal 500; text 60 px wide at 20 px with gap 40: steps 100 and 60.
  const input = { width: 300, height: 400, textWidth: 60, fontSize: 20, gap: 40 };

  it('runs rows from −D below 1.5 D every font size + gap and columns every text width + gap', () => {
    const points = tilePoints(input);
    const rows = [...new Set(points.map((p) => p.y))];
    expect(rows[0]).toBe(-500);
    expect(rows.length).toBe(Math.ceil(1250 / 60));
    expect(rows.at(-1)).toBeLessThan(750);
    expect(points.length).toBe(rows.length * Math.ceil(1250 / 100));
  });

  it('shifts odd rows by half a column step: right above row 0, left below it', () => {
    const points = tilePoints(input);
    const firstX = (y: number) => points.find((p) => p.y === y)!.x;
    // Row numbers are floor(y / 60): −500 → −9 (odd, left), −440 → −8 (even), 40 → 0, 100 → 1 (odd, right).
    expect(firstX(-500)).toBe(-550);
    expect(firstX(-440)).toBe(-500);
    expect(firstX(-500 + 9 * 60)).toBe(-500);
    expect(firstX(-500 + 10 * 60)).toBe(-450);
  });

  it.each([0, -30, 45, 90, -90, 17])('covers the whole picture when the pattern is turned by %i degrees', (degrees) => {
    const points = tilePoints(input);
    const { centerX, centerY, radians } = tileRotation(input.width, input.height, degrees);
    const xs = points.map((p) => p.x);
    const ys = points.map((p) => p.y);
    // Each picture corner, taken into the turned coordinates, lies within the span of the texts.
    for (const [cx, cy] of [
      [0, 0],
      [300, 0],
      [0, 400],
      [300, 400],
    ]) {
      const dx = cx - centerX;
      const dy = cy - centerY;
      const x = centerX + dx * Math.cos(radians) + dy * Math.sin(radians);
      const y = centerY - dx * Math.sin(radians) + dy * Math.cos(radians);
      expect(x).toBeGreaterThan(Math.min(...xs));
      expect(x).toBeLessThan(Math.max(...xs) + input.textWidth);
      expect(y).toBeGreaterThan(Math.min(...ys) - input.fontSize);
      expect(y).toBeLessThan(Math.max(...ys) + input.gap);
    }
  });

  it('turns clockwise on screen for a positive angle', () => {
    expect(tileRotation(300, 400, 90)).toEqual({ centerX: 150, centerY: 200, radians: Math.PI / 2 });
  });

  it.each([
    ['a text without width and no gap', { textWidth: 0, gap: 0 }],
    ['a negative step', { textWidth: 10, gap: -20 }],
    ['a step that is not a number', { textWidth: Number.NaN, gap: 0 }],
  ])('ends at once with %s instead of looping for ever', (_, change) => {
    expect(tilePoints({ ...input, ...change })).toEqual([]);
  });

  it('still tiles a picture at most 2 px wide whose text has a width', () => {
    expect(tilePoints({ width: 2, height: 2, textWidth: 30, fontSize: 20, gap: 0 }).length).toBeGreaterThan(0);
  });
});

it('names the saved picture "Vexa水印-" (a hyphen) with the milliseconds and ".jpg"', () => {
  expect(watermarkFileName(1700000000123)).toBe('Vexa水印-1700000000123.jpg');
});
