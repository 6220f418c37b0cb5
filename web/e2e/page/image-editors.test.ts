// The cropper, collage, watermark and ID-photo tools on the production build in headless Chromium. Without
// a host the save bridge hands each result to the browser's download, which the test reads back.
import { readFileSync } from 'node:fs';
import type { Download, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { formatOf, pictureSize, samplePng } from '../harness/imageFiles';
import { keepScreenshot, openPage, usePageTestSession } from './serve';

const session = usePageTestSession({ beforeAll, afterAll });

// Waits inside the content area: the header names the tool before the tool's module has drawn its view.
async function openTool(id: string, marker: string): Promise<Page> {
  const page = await openPage(session.chromium.context, session.site, `/?tool=${id}`);
  await page.locator('main').getByText(marker, { exact: true }).first().waitFor();
  return page;
}

const png = (name: string, width: number, height: number) => ({ name, mimeType: 'image/png', buffer: samplePng(width, height) });
const notAPicture = { name: 'broken.png', mimeType: 'image/png', buffer: Buffer.from('this is not a picture') };
const pickerInput = (page: Page) => page.getByTestId('image-picker-input');

/** Clicks `label` and reads the file the browser downloads. */
async function download(page: Page, label: string): Promise<{ name: string; bytes: Buffer }> {
  const [file] = await Promise.all([page.waitForEvent('download'), page.getByText(label, { exact: true }).click()]);
  return { name: (file as Download).suggestedFilename(), bytes: readFileSync(await (file as Download).path()) };
}

describe('image cropper', () => {
  it('frames a region with a dragged handle and saves it at the picture\'s natural resolution', async () => {
    const page = await openTool('img-crop', '图片裁剪');
    await pickerInput(page).setInputFiles(png('wide.png', 2400, 1600));
    const source = page.getByAltText('Source');
    await expect.poll(() => page.getByTestId('crop-size').textContent()).toBe('宽: 200高: 200');
    const shown = await source.evaluate((image: HTMLImageElement) => ({ width: image.offsetWidth, height: image.offsetHeight }));
    expect(shown.width).toBeLessThan(2400);

    const handle = page.locator('[data-handle="br"]');
    await handle.scrollIntoViewIfNeeded();
    const at = (await handle.boundingBox())!;
    await page.mouse.move(at.x + 12, at.y + 12);
    await page.mouse.down();
    await page.mouse.move(at.x - 38, at.y - 18, { steps: 5 });
    await page.mouse.up();
    await expect.poll(() => page.getByTestId('crop-size').textContent()).toBe('宽: 150高: 170');
    await page.getByText('150 x 170').waitFor();
    await keepScreenshot(page, 'img-crop');

    const saved = await download(page, '下载结果');
    expect(saved.name).toMatch(/^Vexa裁剪_\d{13}\.png$/);
    expect(formatOf(saved.bytes)).toBe('png');
    expect(pictureSize(saved.bytes)).toEqual({
      width: Math.floor((150 * 2400) / shown.width),
      height: Math.floor((170 * 1600) / shown.height),
    });
    await page.close();
  });

  it('saves the region shown when the window has changed the picture\'s displayed size since it loaded', async () => {
    const page = await openTool('img-crop', '图片裁剪');
    await pickerInput(page).setInputFiles(png('wide.png', 2400, 1600));
    await expect.poll(() => page.getByTestId('crop-size').textContent()).toBe('宽: 200高: 200');
    const shownWidth = () => page.getByAltText('Source').evaluate((image: HTMLImageElement) => image.offsetWidth);
    const before = await shownWidth();
    // The box frames the same part of the picture at the smaller size.
    await page.setViewportSize({ width: 1100, height: 600 });
    await expect.poll(shownWidth).toBeLessThan(before);
    const after = await shownWidth();
    await expect.poll(() => page.getByTestId('crop-size').textContent()).toBe(`宽: ${Math.round((200 * after) / before)}高: ${Math.round((200 * after) / before)}`);

    const saved = await download(page, '下载结果');
    const size = pictureSize(saved.bytes);
    const expected = (200 * 2400) / before;
    expect(Math.abs(size.width - expected)).toBeLessThanOrEqual(1);
    expect(Math.abs(size.height - expected)).toBeLessThanOrEqual(1);
    await page.close();
  });

  it('names a file that is not a picture and offers nothing to save', async () => {
    const page = await openTool('img-crop', '图片裁剪');
    await pickerInput(page).setInputFiles(notAPicture);
    await page.getByText('broken.png：无法读取该图片，请换一张图片试试').waitFor();
    expect(await page.getByText('下载结果').count()).toBe(0);
    await page.getByText('点击上传图片开始裁剪').waitFor();
    await page.close();
  });
});

describe('collage', () => {
  it('joins the pictures that decoded, names the file that did not, and saves a JPEG of the grid', async () => {
    const page = await openTool('img-collage', '图片拼图');
    await pickerInput(page).setInputFiles([png('a.png', 120, 80), notAPicture, png('b.png', 60, 100), png('c.png', 90, 90)]);
    await page.getByText('broken.png：无法读取该图片，请换一张图片试试').waitFor();
    await expect.poll(() => page.getByAltText('thumb').count()).toBe(3);
    await page.getByText('宫格', { exact: true }).click();
    // Three pictures: 2 × 2 cells of 120 × 100 with 10 px between them.
    await expect
      .poll(() => page.getByAltText('Collage Preview').evaluate((image: HTMLImageElement) => `${image.naturalWidth}x${image.naturalHeight}`))
      .toBe('250x210');
    await keepScreenshot(page, 'img-collage');

    const saved = await download(page, '下载拼图');
    expect(saved.name).toMatch(/^Vexa拼图_\d{13}\.jpg$/);
    expect(formatOf(saved.bytes)).toBe('jpeg');
    expect(pictureSize(saved.bytes)).toEqual({ width: 250, height: 210 });
    await page.close();
  });
});

describe('text watermark', () => {
  it('tiles the text over the picture and saves a JPEG of the picture\'s size', async () => {
    const page = await openTool('img-watermark', '水印设置');
    await pickerInput(page).setInputFiles(png('photo.png', 500, 300));
    await page.getByAltText('Preview').waitFor();
    await page.getByText('20px', { exact: true }).waitFor();
    await page.getByText('平铺全屏').click();
    await page.getByText('旋转角度').waitFor();
    await keepScreenshot(page, 'img-watermark');

    const saved = await download(page, '下载处理后的图片');
    expect(saved.name).toMatch(/^Vexa水印-\d{13}\.jpg$/);
    expect(formatOf(saved.bytes)).toBe('jpeg');
    expect(pictureSize(saved.bytes)).toEqual({ width: 500, height: 300 });
    await page.close();
  });
});

describe('ID photo', () => {
  it('zooms with the wheel and saves JPEGs of the one-inch and two-inch pixel sizes', async () => {
    const page = await openTool('id-photo', '证件照');
    await pickerInput(page).setInputFiles(png('me.png', 600, 800));
    await page.getByAltText('ID Photo Preview').waitFor();
    await page.getByText('更换照片').waitFor();
    const preview = page.getByTestId('id-photo-preview');
    await preview.hover();
    for (let step = 0; step < 5; step++) await page.mouse.wheel(0, -100);
    await page.getByText('125%', { exact: true }).waitFor();
    await keepScreenshot(page, 'id-photo');

    const oneInch = await download(page, '下载证件照');
    expect(oneInch.name).toMatch(/^Vexa证件照_\d{13}\.jpg$/);
    expect(formatOf(oneInch.bytes)).toBe('jpeg');
    expect(pictureSize(oneInch.bytes)).toEqual({ width: 295, height: 413 });

    await page.getByText('二寸 (413x579px)').click();
    await expect
      .poll(() => page.getByAltText('ID Photo Preview').evaluate((image: HTMLImageElement) => image.naturalWidth))
      .toBe(413);
    const twoInch = await download(page, '下载证件照');
    expect(pictureSize(twoInch.bytes)).toEqual({ width: 413, height: 579 });
    await page.close();
  });
});
