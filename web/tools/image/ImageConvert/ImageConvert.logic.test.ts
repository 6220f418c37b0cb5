import { describe, expect, it } from 'vitest';
import { convertedFileName, targetFormatOf, targetFormats } from './ImageConvert.logic';

describe('targetFormats', () => {
  it('offers the four formats in order', () => {
    expect(targetFormats.map((format) => [format.value, format.label, format.ext])).toEqual([
      ['image/jpeg', 'JPG / JPEG', 'jpg'],
      ['image/png', 'PNG', 'png'],
      ['image/webp', 'WEBP', 'webp'],
      ['image/bmp', 'BMP', 'bmp'],
    ]);
  });

  it.each([
    ['image/webp', 'WEBP'],
    ['image/bmp', 'BMP'],
    ['image/gif', 'JPG / JPEG'],
  ])('%s is shown as %s', (value, label) => {
    expect(targetFormatOf(value).label).toBe(label);
  });
});

describe('convertedFileName', () => {
  it.each([
    ['image/jpeg', 1_765_700_000_123, 'converted_1765700000123.jpg'],
    ['image/png', 1_765_700_000_123, 'converted_1765700000123.png'],
    ['image/webp', 1, 'converted_1.webp'],
    ['image/bmp', 1_765_700_000_999, 'converted_1765700000999.bmp'],
  ])('%s at %d → %s', (value, now, name) => {
    expect(convertedFileName(targetFormatOf(value), now)).toBe(name);
  });
});
