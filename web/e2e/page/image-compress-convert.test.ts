// The compression and conversion tools on the production build in headless Chromium: the main paths,
// the downloads' bytes, read back by the browser's own decoders, and the layouts either side of 1,024 px.
import { readFileSync } from 'node:fs';
import type { Download, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { formatOf, pictureSize, samplePng } from '../harness/imageFiles';
import { keepScreenshot, openPage, usePageTestSession } from './serve';

const session = usePageTestSession({ beforeAll, afterAll });

const WIDTH = 40;
const HEIGHT = 30;
const sample = samplePng(WIDTH, HEIGHT);

async function pick(page: Page, name: string, buffer: Buffer, mimeType = 'image/png'): Promise<void> {
  await page.getByTestId('image-picker-input').setInputFiles({ name, mimeType, buffer });
}

async function downloadBytes(page: Page, click: () => Promise<void>): Promise<{ name: string; bytes: Buffer }> {
  const [download] = (await Promise.all([page.waitForEvent('download'), click()])) as [Download, void];
  const path = await download.path();
  return { name: download.suggestedFilename(), bytes: readFileSync(path) };
}

// The picture's pixels as the browser decodes the file: RGBA, row by row from the top.
async function decodeInBrowser(page: Page, bytes: Buffer): Promise<{ width: number; height: number; data: number[] }> {
  return page.evaluate(async (base64) => {
    const data = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([data]));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    if (!context) throw new Error('no context');
    context.drawImage(bitmap, 0, 0);
    return { width: bitmap.width, height: bitmap.height, data: [...context.getImageData(0, 0, bitmap.width, bitmap.height).data] };
  }, bytes.toString('base64'));
}

const pixel = (picture: { width: number; data: number[] }, x: number, y: number) =>
  picture.data.slice((y * picture.width + x) * 4, (y * picture.width + x) * 4 + 4);

describe('image compression', () => {
  it('compresses a PNG to JPEG, shows sizes and downloads under the proposed name; at 100% it stays PNG', async () => {
    const page = await openPage(session.chromium.context, session.site, '/?tool=img-compress');
    await page.getByText('点击或拖拽上传图片').waitFor();
    await pick(page, 'logo.PNG', sample);
    await page.getByRole('button', { name: '下载图片' }).waitFor();
    expect(await page.getByRole('button', { name: '重新上传' }).count()).toBe(1);
    expect(await page.getByTestId('quality-value').textContent()).toBe('80%');
    expect(await page.getByTestId('result-size').textContent()).toMatch(/^[\d.]+ (B|KB)[-+]\d+%$/);
    await keepScreenshot(page, 'image-compress');

    const jpeg = await downloadBytes(page, () => page.getByRole('button', { name: '下载图片' }).click());
    expect(jpeg.name).toBe('logo_compressed.jpg');
    expect(formatOf(jpeg.bytes)).toBe('jpeg');
    expect(pictureSize(jpeg.bytes)).toEqual({ width: WIDTH, height: HEIGHT });

    // The JPEG's result stays on screen until the new one replaces it: wait for the new size.
    const jpegSize = await page.getByTestId('result-size').textContent();
    await page.getByLabel('压缩率 (质量)').fill('1');
    expect(await page.getByTestId('quality-value').textContent()).toBe('100%');
    await expect.poll(() => page.getByTestId('result-size').textContent()).not.toBe(jpegSize);
    await page.getByRole('button', { name: '下载图片' }).waitFor();
    const png = await downloadBytes(page, () => page.getByRole('button', { name: '下载图片' }).click());
    expect(png.name).toBe('logo_compressed.PNG');
    expect(formatOf(png.bytes)).toBe('png');
    await page.close();
  });

  it.each([
    [1280, 'in a row'],
    [800, 'the pictures side by side over the settings'],
    [700, 'stacked'],
  ])('lays the panes out at %i px %s', async (width, layout) => {
    const page = await openPage(session.chromium.context, session.site, '/?tool=img-compress', { width, height: 900 });
    await pick(page, 'photo.png', sample);
    await page.getByRole('button', { name: '下载图片' }).waitFor();
    const original = (await page.getByText('原始图片').boundingBox())!;
    const compressed = (await page.getByText('压缩后', { exact: true }).boundingBox())!;
    const settings = (await page.getByText('压缩率 (质量)').boundingBox())!;
    if (layout === 'stacked') expect(compressed.y).toBeGreaterThan(settings.y);
    else expect(compressed.y).toBe(original.y);
    if (layout === 'in a row') expect(settings.x).toBeGreaterThan(original.x);
    else expect(settings.y).toBeGreaterThan(original.y + 200);
    expect(await page.getByText('压缩设置').isVisible()).toBe(width >= 1024);
    await page.close();
  });

  it('ends with the message and nothing to save for a file that is no picture', async () => {
    const page = await openPage(session.chromium.context, session.site, '/?tool=img-compress');
    await pick(page, 'broken.jpg', Buffer.from('not a picture'), 'image/jpeg');
    await page.getByRole('alert').getByText('无法读取该图片，请换一张图片试试').waitFor();
    expect(await page.getByText('处理中...').count()).toBe(0);
    expect(await page.getByRole('button', { name: '下载图片' }).count()).toBe(0);
    await page.close();
  });
});

describe('format conversion', () => {
  it.each([
    ['image/jpeg', 'JPG / JPEG', 'jpg'],
    ['image/png', 'PNG', 'png'],
    ['image/webp', 'WEBP', 'webp'],
    ['image/bmp', 'BMP', 'bmp'],
  ])('converts a PNG to %s that the browser decodes to the same picture', async (value, label, ext) => {
    const page = await openPage(session.chromium.context, session.site, '/?tool=img-convert');
    expect(await page.getByRole('button', { name: '开始转换' }).isDisabled()).toBe(true);
    await pick(page, 'sample.png', sample);
    await page.getByRole('combobox').selectOption(value);
    await page.getByRole('button', { name: '开始转换' }).click();
    await page.getByText('转换成功！').waitFor();
    if (value === 'image/webp') await keepScreenshot(page, 'image-convert');
    const { name, bytes } = await downloadBytes(page, () => page.getByRole('link', { name: `下载 ${label}` }).click());
    expect(name).toMatch(new RegExp(`^converted_\\d{13}\\.${ext}$`));
    expect(formatOf(bytes)).toBe(ext === 'jpg' ? 'jpeg' : ext);

    const decoded = await decodeInBrowser(page, bytes);
    expect([decoded.width, decoded.height]).toEqual([WIDTH, HEIGHT]);
    const opaque = pixel(decoded, 5, 10);
    const expected = [Math.floor((5 * 255) / WIDTH), Math.floor((10 * 255) / HEIGHT), 128, 255];
    const tolerance = ext === 'jpg' || ext === 'webp' ? 12 : 0;
    opaque.forEach((channel, i) => expect(Math.abs(channel - expected[i])).toBeLessThanOrEqual(tolerance));
    const transparent = pixel(decoded, WIDTH - 2, 10);
    if (ext === 'jpg' || ext === 'bmp') expect(transparent).toEqual([255, 255, 255, 255]);
    else expect(transparent[3]).toBe(0);
    await page.close();
  });

  it.each([
    [1280, 'side by side'],
    [800, 'side by side'],
    [700, 'stacked'],
  ])('lays the file and settings boxes out at %i px %s, inside the card', async (width, layout) => {
    const page = await openPage(session.chromium.context, session.site, '/?tool=img-convert', { width, height: 900 });
    const file = (await page.getByTestId('convert-file-box').boundingBox())!;
    const settings = (await page.getByText('目标格式').locator('..').boundingBox())!;
    const card = (await page.getByText('图片格式转换', { exact: true }).locator('../..').boundingBox())!;
    if (layout === 'side by side') expect(settings.y).toBe(file.y);
    else expect(settings.y).toBeGreaterThanOrEqual(file.y + file.height);
    for (const box of [file, settings]) {
      expect(box.x).toBeGreaterThanOrEqual(card.x);
      expect(box.x + box.width).toBeLessThanOrEqual(card.x + card.width);
    }
    await page.close();
  });

  it('ends with the message and an enabled button for a file that is no picture', async () => {
    const page = await openPage(session.chromium.context, session.site, '/?tool=img-convert');
    await pick(page, 'broken.png', Buffer.from('not a picture'));
    await page.getByRole('button', { name: '开始转换' }).click();
    await page.getByRole('alert').getByText('无法读取该图片，请换一张图片试试').waitFor();
    expect(await page.getByRole('button', { name: '开始转换' }).isEnabled()).toBe(true);
    expect(await page.getByText('转换成功！').count()).toBe(0);
    await page.close();
  });
});
