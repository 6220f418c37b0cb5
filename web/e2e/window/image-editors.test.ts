import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Origin, type WebDriver } from 'selenium-webdriver';
import { describe, expect, it } from 'vitest';
import { formatOf, noisyJpeg, pictureSize, samplePng } from '../harness/imageFiles';
import { decodePng } from '../harness/png';
import { clickText, pickFiles } from '../harness/actions';
import { launchForSuite } from '../harness/suite';
import { answerDialog, waitFor } from '../harness/tollen';

// The cropper and the ID photo in the real window: a crop box dragged by its handle with the mouse and the
// region saved through the GTK save dialog at the picture's own resolution; an ID photo saved at its
// pixel size, with brightness computed on the pixels (the web view's canvas ignores filters).

async function openTool(driver: WebDriver, tool: string): Promise<void> {
  await driver.get(`tollen://localhost/index.html?tool=${tool}`);
  await waitFor(async () => (await driver.findElements(By.css('[data-testid="image-picker-input"]'))).length > 0, `the ${tool} view`);
}

const pick = (driver: WebDriver, name: string, bytes: Buffer) => pickFiles(driver, [{ name, type: 'image/png', bytes }]);
const clickButton = (driver: WebDriver, text: string) => clickText(driver, 'button', text);

const textOf = (driver: WebDriver, testId: string) =>
  driver.executeScript<string | null>(`return document.querySelector('[data-testid="${testId}"]')?.textContent ?? null`);

// The file the program wrote, once it is there whole (its header states a size).
const savedFile = (path: string) =>
  waitFor(() => {
    const bytes = readFileSync(path);
    pictureSize(bytes);
    return bytes;
  }, `the file ${path}`);

describe('the cropper and the ID photo in the real window', () => {
  const tollen = launchForSuite();

  it('crops with a dragged corner handle and saves the shown region as a PNG through the save dialog', async () => {
    const { driver } = tollen.app;
    await openTool(driver, 'img-crop');
    // 900 × 600, shown scaled down in the 800 × 600 window; opaque on its left half.
    await pick(driver, 'sample.png', samplePng(900, 600));
    await waitFor(async () => (await textOf(driver, 'crop-size')) === '宽: 200高: 200', 'the first crop box');
    const shown = await driver.executeScript<{ width: number; height: number }>(
      'const image = document.querySelector("img[alt=Source]"); return { width: image.offsetWidth, height: image.offsetHeight };',
    );
    expect(shown.width).toBeLessThan(900);

    const handle = await driver.findElement(By.css('[data-handle="br"]'));
    // The work area scrolls a picture taller than itself; the driver does not scroll by itself.
    await driver.executeScript('arguments[0].scrollIntoView({ block: "center", inline: "center" })', handle);
    await driver
      .actions()
      .move({ origin: handle })
      .press()
      .move({ origin: Origin.POINTER, x: -25, y: -15 })
      .move({ origin: Origin.POINTER, x: -25, y: -15 })
      .release()
      .perform();
    await waitFor(async () => (await textOf(driver, 'crop-size')) === '宽: 150高: 170', 'the resized box 150 × 170');

    await clickButton(driver, '下载结果');
    const chosen = join(tollen.app.dirs.pictures, 'cropped.png');
    await answerDialog({ title: 'Save File', text: chosen, key: 'Return' });
    const saved = await savedFile(chosen);

    const scaleX = 900 / shown.width;
    const scaleY = 600 / shown.height;
    const pixels = decodePng(saved);
    expect({ width: pixels.width, height: pixels.height }).toEqual({
      width: Math.floor(150 * scaleX),
      height: Math.floor(170 * scaleY),
    });
    // The crop starts where the first box did: centred 200 × 200 in displayed pixels. The sample's red
    // and green grow with x and y, so its top-left pixel tells where in the picture the crop began.
    const left = ((shown.width - 200) / 2) * scaleX;
    const top = ((shown.height - 200) / 2) * scaleY;
    expect(pixels.channels).toBe(4);
    expect(Math.abs(pixels.data[0] - (left * 255) / 900)).toBeLessThanOrEqual(3);
    expect(Math.abs(pixels.data[1] - (top * 255) / 600)).toBeLessThanOrEqual(3);
  });

  it.each([
    ['img-watermark', 'Preview'],
    ['id-photo', 'ID Photo Preview'],
    ['img-crop', 'Source'],
  ])('%s refuses a JPEG cut short every time and withdraws the picture shown before', async (tool, shownAlt) => {
    const { driver } = tollen.app;
    await openTool(driver, tool);
    const jpeg = await noisyJpeg(driver, 400, 300);
    const shown = async () => (await driver.findElements(By.css(`img[alt="${shownAlt}"]`))).length > 0;
    await pick(driver, 'whole.png', samplePng(400, 300));
    await waitFor(shown, 'the picture shown');
    for (let round = 0; round < 2; round++) {
      await pickFiles(driver, [{ name: 'cut.jpg', type: 'image/jpeg', bytes: jpeg.subarray(0, Math.floor(jpeg.length * 0.9)) }]);
      const alert = await waitFor(async () => (await driver.findElements(By.css('[role="alert"]')))[0], `refusal ${round + 1}`);
      expect(await alert.getText()).toBe('无法读取该图片，请换一张图片试试');
      expect(await shown()).toBe(false);
    }
  });

  it('saves an ID photo at its pixel size, brightened on the pixels as the slider says', async () => {
    const { driver } = tollen.app;
    await openTool(driver, 'id-photo');
    await pick(driver, 'portrait.png', samplePng(600, 800));
    await waitFor(async () => (await driver.findElements(By.css('img[alt="ID Photo Preview"]'))).length > 0, 'the preview');

    // The mean of the preview's colour channels, read back from its pixels in the page.
    const previewMean = () =>
      driver.executeAsyncScript<number>(`
        const done = arguments[arguments.length - 1];
        const image = new Image();
        image.onload = () => {
          const canvas = document.createElement('canvas');
          canvas.width = image.naturalWidth;
          canvas.height = image.naturalHeight;
          const context = canvas.getContext('2d');
          context.drawImage(image, 0, 0);
          const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
          let sum = 0;
          for (let i = 0; i < data.length; i += 4) sum += data[i] + data[i + 1] + data[i + 2];
          done(sum / ((data.length / 4) * 3));
        };
        image.src = document.querySelector('img[alt="ID Photo Preview"]').src;`);
    const before = await previewMean();
    const firstSource = await driver.executeScript<string>('return document.querySelector(\'img[alt="ID Photo Preview"]\').src');
    await driver.executeScript(
      `const slider = document.querySelectorAll('input[type=range]')[1];
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(slider, '150');
       slider.dispatchEvent(new Event('input', { bubbles: true }));`,
    );
    await waitFor(
      async () => (await driver.executeScript<string>('return document.querySelector(\'img[alt="ID Photo Preview"]\').src')) !== firstSource,
      'the brightened preview',
    );
    expect(await previewMean()).toBeGreaterThan(before + 20);

    await clickButton(driver, '下载证件照');
    const chosen = join(tollen.app.dirs.pictures, 'id-photo.jpg');
    await answerDialog({ title: 'Save File', text: chosen, key: 'Return' });
    const saved = await savedFile(chosen);
    expect(formatOf(saved)).toBe('jpeg');
    expect(pictureSize(saved)).toEqual({ width: 295, height: 413 });
  });
});
