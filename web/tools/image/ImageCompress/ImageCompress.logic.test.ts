import { describe, expect, it } from 'vitest';
import { compressedFileName, compressionType, formatFileSize, qualityLabel, sizeChangeLabel } from './ImageCompress.logic';

describe('formatFileSize', () => {
  it.each([
    [0, '0 B'],
    [1, '1 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1152, '1.13 KB'],
    [1536, '1.5 KB'],
    [500_000, '488.28 KB'],
    [1_048_575, '1024 KB'],
    [1_048_576, '1 MB'],
    [2_000_000, '1.91 MB'],
    [1024 ** 3, '1 GB'],
    [1024 ** 4 - 1, '1024 GB'],
    [1024 ** 4, '1 TB'],
    [1.5 * 1024 ** 4, '1.5 TB'],
    [1024 ** 5, '1 PB'],
    [3 * 1024 ** 6, '3072 PB'],
  ])('%d bytes → %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});

describe('sizeChangeLabel', () => {
  it.each([
    [2_000_000, 500_000, '-75%'],
    [1000, 1000, '-0%'],
    [1000, 995, '-1%'],
    [1000, 996, '-0%'],
    [1000, 1200, '+20%'],
    [1000, 1004, '+0%'],
    [1000, 1005, '+1%'],
    [1000, 3000, '+200%'],
  ])('%d bytes to %d → %s', (fileSize, resultSize, label) => {
    expect(sizeChangeLabel(fileSize, resultSize)).toBe(label);
  });
});

describe('qualityLabel', () => {
  it.each([
    [0.1, '10%'],
    [0.15, '15%'],
    [0.8, '80%'],
    [0.95, '95%'],
    [1, '100%'],
  ])('%s → %s', (quality, label) => {
    expect(qualityLabel(quality)).toBe(label);
  });
});

describe('compressionType and compressedFileName', () => {
  it.each([
    ['photo.png', 'image/png', 0.8, 'image/jpeg', 'photo_compressed.jpg'],
    ['photo.png', 'image/png', 0.95, 'image/jpeg', 'photo_compressed.jpg'],
    ['logo.PNG', 'image/png', 1, 'image/png', 'logo_compressed.PNG'],
    ['holiday.photo.jpeg', 'image/jpeg', 0.8, 'image/jpeg', 'holiday.photo_compressed.jpeg'],
    ['IMG_1.JPG', 'image/jpeg', 0.5, 'image/jpeg', 'IMG_1_compressed.JPG'],
    ['sticker.webp', 'image/webp', 0.6, 'image/webp', 'sticker_compressed.webp'],
    ['scan.bmp', 'image/bmp', 0.8, 'image/bmp', 'scan_compressed.bmp'],
    // No "." in the name: the whole name is the base, and the extension is the format's.
    ['screenshot', 'image/png', 0.8, 'image/jpeg', 'screenshot_compressed.jpg'],
    ['screenshot', 'image/jpeg', 1, 'image/jpeg', 'screenshot_compressed.jpg'],
    ['.hidden', 'image/png', 1, 'image/png', '.hidden_compressed.png'],
    // A name whose extension names another format than the content gets the content's.
    ['really-a-jpeg.png', 'image/jpeg', 0.8, 'image/jpeg', 'really-a-jpeg_compressed.jpg'],
    // Formats the encoder does not write are treated like PNG.
    ['anim.gif', 'image/gif', 0.8, 'image/jpeg', 'anim_compressed.jpg'],
    ['anim.gif', 'image/gif', 1, 'image/png', 'anim_compressed.png'],
    ['mystery.xyz', '', 1, 'image/png', 'mystery_compressed.png'],
  ])('%s (%s) at %s → %s as %s', (name, fileType, quality, resultType, download) => {
    const type = compressionType(fileType, quality);
    expect(type).toBe(resultType);
    expect(compressedFileName(name, type)).toBe(download);
  });
});
