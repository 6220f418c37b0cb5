import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key, Origin, type WebDriver } from 'selenium-webdriver';
import { describe, expect, it } from 'vitest';
import { colourDistance, decodedPixel, formatOf, gradientJpeg, noisyJpeg, pictureSize, samplePng } from '../harness/imageFiles';
import { decodePng } from '../harness/png';
import { clickText, pickFiles } from '../harness/actions';
import { launchForSuite } from '../harness/suite';
import { onScreen, showWindowAt, turnWheel } from '../harness/layout';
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

// The file the program wrote, once it is there whole (its header states a size, a JPEG has its end).
const savedFile = (path: string) =>
  waitFor(() => {
    const bytes = readFileSync(path);
    pictureSize(bytes);
    return formatOf(bytes) !== 'jpeg' || bytes.readUInt16BE(bytes.length - 2) === 0xffd9 ? bytes : undefined;
  }, `the file ${path}`);

/**
 * A JPEG at 0.9 of what `draw` (script using `context` and the decoded `images`) draws on a canvas of
 * `size` made by the page itself: the drawing each tool is to save, to compare its saved file with.
 */
async function drawnOnPage(driver: WebDriver, pictures: Buffer[], size: { width: number; height: number }, draw: string): Promise<Buffer> {
  const base64 = await driver.executeAsyncScript<string>(
    `const [pictures, width, height, done] = arguments;
     Promise.all(pictures.map((base64) => new Promise((resolve) => {
       const image = new Image();
       image.onload = () => resolve(image);
       image.src = 'data:image/jpeg;base64,' + base64;
     }))).then((images) => {
       const canvas = document.createElement('canvas');
       canvas.width = width;
       canvas.height = height;
       const context = canvas.getContext('2d');
       ${draw}
       canvas.toBlob((blob) => blob.arrayBuffer().then((bytes) => {
         let text = '';
         for (const byte of new Uint8Array(bytes)) text += String.fromCharCode(byte);
         done(btoa(text));
       }), 'image/jpeg', 0.9);
     });`,
    pictures.map((picture) => picture.toString('base64')),
    size.width,
    size.height,
  );
  return Buffer.from(base64, 'base64');
}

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

  it('fits a photo to the work area at the 800 × 600 start size, with the whole box and its handles in sight', async () => {
    const { driver } = tollen.app;
    await driver.manage().window().setRect({ width: 800, height: 600 });
    await openTool(driver, 'img-crop');
    await pick(driver, 'photo.png', samplePng(1600, 1200));
    await waitFor(async () => (await textOf(driver, 'crop-size')) === '宽: 200高: 200', 'the first crop box');
    const layout = await driver.executeScript<{ area: DOMRect; handles: DOMRect[]; label: DOMRect; scrolled: number[]; viewport: number[] }>(
      `const area = document.querySelector('[data-testid="crop-work-area"]');
       const box = document.querySelector('[data-testid="crop-box"]');
       return {
         area: area.getBoundingClientRect().toJSON(),
         handles: [...box.querySelectorAll('[data-handle]')].map((handle) => handle.getBoundingClientRect().toJSON()),
         label: box.lastElementChild.getBoundingClientRect().toJSON(),
         scrolled: [area.scrollTop, area.scrollLeft, document.querySelector('main').scrollTop],
         viewport: [innerWidth, innerHeight],
       };`,
    );
    expect(layout.viewport).toEqual([800, 600]);
    expect(layout.scrolled).toEqual([0, 0, 0]);
    expect(layout.handles).toHaveLength(4);
    for (const rect of [...layout.handles, layout.label]) {
      expect(rect.left).toBeGreaterThanOrEqual(layout.area.left);
      expect(rect.right).toBeLessThanOrEqual(layout.area.right);
      expect(rect.top).toBeGreaterThanOrEqual(layout.area.top);
      expect(rect.bottom).toBeLessThanOrEqual(Math.min(layout.area.bottom, 600));
    }
  });

  it.each([
    ['img-watermark', 'Preview'],
    ['id-photo', 'ID Photo Preview'],
    ['img-crop', 'Source'],
  ])('%s refuses a JPEG cut short every time and withdraws the picture shown before', async (tool, shownAlt) => {
    const { driver } = tollen.app;
    await openTool(driver, tool);
    const jpeg = noisyJpeg(400, 300);
    const shown = async () => (await driver.findElements(By.css(`img[alt="${shownAlt}"]`))).length > 0;
    await pick(driver, 'whole.png', samplePng(400, 300));
    await waitFor(shown, 'the picture shown');
    for (let round = 0; round < 2; round++) {
      await pickFiles(driver, [{ name: 'cut.jpg', type: 'image/jpeg', bytes: jpeg.subarray(0, Math.floor(jpeg.length * 0.9)) }]);
      const alert = await waitFor(async () => (await driver.findElements(By.css('[role="alert"]')))[0], `refusal ${round + 1}`);
      expect(await alert.getText()).toBe('cut.jpg：无法读取该图片，请换一张图片试试');
      expect(await shown()).toBe(false);
    }
  });

  it('stamps a 12-megapixel photo as it is typed key by key and saves the full-size JPEG at 0.9 of its drawing', async () => {
    const { driver } = tollen.app;
    await openTool(driver, 'img-watermark');
    const photo = noisyJpeg(4000, 3000);
    await pickFiles(driver, [{ name: 'photo.jpg', type: 'image/jpeg', bytes: photo }]);
    const previewSource = () => driver.executeScript<string | null>('return document.querySelector(\'img[alt="Preview"]\')?.src ?? null');
    await waitFor(previewSource, 'the preview');
    const field = await driver.findElement(By.css('input[type="text"]'));
    await field.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
    const before = await previewSource();
    const typed = 'Tollen 水印 2025';
    await field.sendKeys(...typed);
    // Every key is kept, and the preview follows the last one.
    await waitFor(async () => (await field.getAttribute('value')) === typed, 'every key typed');
    await waitFor(async () => (await previewSource()) !== before, 'the preview of the typed text');

    await clickButton(driver, '下载处理后的图片');
    const chosen = join(tollen.app.dirs.pictures, 'stamped.jpg');
    await answerDialog({ title: 'Save File', text: chosen, key: 'Return' });
    const saved = await savedFile(chosen);
    expect(formatOf(saved)).toBe('jpeg');
    expect(pictureSize(saved)).toEqual({ width: 4000, height: 3000 });
    // The same drawing on the page's own canvas: the picture at its natural size,
    // the text in bold 160 px (the width ÷ 25), #cccccc at 0.8, bottom right, a JPEG at 0.9.
    const reference = await drawnOnPage(
      driver,
      [photo],
      { width: 4000, height: 3000 },
      `context.drawImage(images[0], 0, 0);
       context.font = 'bold 160px Arial, "Microsoft YaHei", "Noto Sans CJK SC", sans-serif';
       context.fillStyle = 'rgba(204, 204, 204, 0.8)';
       context.fillText(${JSON.stringify(typed)}, 4000 - context.measureText(${JSON.stringify(typed)}).width - 80, 3000 - 80);`,
    );
    expect(saved.equals(reference)).toBe(true);
  });

  // The smaller picture is drawn and encoded on the page, the larger one in the encoder's worker.
  it.each([
    [400, 300],
    [1600, 1200],
  ])('stamps a %i × %i PNG with transparency and saves a JPEG that is white where the PNG was transparent', async (width, height) => {
    const { driver } = tollen.app;
    await openTool(driver, 'img-watermark');
    // Opaque on its left half, transparent on its right; the text goes bottom right.
    await pick(driver, 'clear.png', samplePng(width, height));
    await waitFor(async () => (await driver.findElements(By.css('img[alt="Preview"]'))).length > 0, 'the preview');
    await clickButton(driver, '下载处理后的图片');
    const chosen = join(tollen.app.dirs.pictures, `clear-${width}.jpg`);
    await answerDialog({ title: 'Save File', text: chosen, key: 'Return' });
    const saved = await savedFile(chosen);
    expect(formatOf(saved)).toBe('jpeg');
    expect(pictureSize(saved)).toEqual({ width, height });
    for (const [x, y, colour] of [
      [width - 1, 0, [255, 255, 255]],
      [width / 2 + 8, height / 2, [255, 255, 255]],
      // The opaque half keeps its colours: red and green grow with x and y, blue is 128.
      [0, 0, [0, 0, 128]],
    ] as const) {
      const pixel = decodedPixel(saved, x, y);
      expect(colourDistance(pixel, colour), `(${x}, ${y}) is ${pixel.join(', ')}`).toBeLessThanOrEqual(12);
    }
  });

  it('saves a large collage drawn off the page as the full-size JPEG at 0.9 of its drawing', async () => {
    const { driver } = tollen.app;
    await openTool(driver, 'img-collage');
    const first = noisyJpeg(1500, 1000);
    const second = noisyJpeg(1200, 900);
    // One selection each, so that the order is the order of picking.
    for (const [name, bytes] of [['first.jpg', first], ['second.jpg', second]] as const) {
      const count = (await driver.findElements(By.css('img[alt="thumb"]'))).length;
      await pickFiles(driver, [{ name, type: 'image/jpeg', bytes }]);
      await waitFor(async () => (await driver.findElements(By.css('img[alt="thumb"]'))).length === count + 1, `${name} in the list`);
    }
    await clickButton(driver, '宫格');
    // The spacing is set until the tool shows it, and the preview must be of that spacing: the grid's
    // preview at the default spacing of 10 (3010 × 1000) differs from it by less than 0.01 in its ratio.
    await waitFor(
      () =>
        driver.executeScript<boolean>(
          `const slider = document.querySelector('input[type=range]');
           const shown = [...document.querySelectorAll('span')].find((span) => span.textContent === '间距 (px)')?.nextElementSibling?.textContent;
           if (shown !== '20') {
             Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(slider, '20');
             slider.dispatchEvent(new Event('input', { bubbles: true }));
             return false;
           }
           const preview = document.querySelector('img[alt="Collage Preview"]');
           return !!preview && preview.complete && Math.abs(preview.naturalWidth / preview.naturalHeight - 3020 / 1000) < 0.004;`,
        ),
      'the preview of the grid 20 px apart',
    );

    await clickButton(driver, '下载拼图');
    const chosen = join(tollen.app.dirs.pictures, 'collage.jpg');
    await answerDialog({ title: 'Save File', text: chosen, key: 'Return' });
    const saved = await savedFile(chosen);
    // Two cells of the largest picture's size side by side, 20 px apart, on white; the smaller picture
    // centred in its cell; a JPEG at 0.9, drawn on the page's own canvas.
    expect(pictureSize(saved)).toEqual({ width: 3020, height: 1000 });
    const reference = await drawnOnPage(
      driver,
      [first, second],
      { width: 3020, height: 1000 },
      `context.fillStyle = '#ffffff';
       context.fillRect(0, 0, 3020, 1000);
       context.drawImage(images[0], 0, 0);
       context.drawImage(images[1], 1520 + 150, 50);`,
    );
    expect(saved.equals(reference)).toBe(true);
  });

  it('saves the collage of a 12-megapixel photo added last when the save is pressed as soon as its collage shows', async () => {
    const { driver } = tollen.app;
    await openTool(driver, 'img-collage');
    await pickFiles(driver, [{ name: 'small.png', type: 'image/png', bytes: samplePng(800, 600) }]);
    await waitFor(async () => (await driver.findElements(By.css('img[alt="Collage Preview"]'))).length > 0, 'the first preview');
    const photo = gradientJpeg(4000, 3000);
    // Pressed by the page itself the moment the collage with the photo's slot is shown: its full-size
    // drawing, from the 12-megapixel photo, is still being made then.
    await driver.executeScript(
      `const area = document.querySelector('img[alt="Collage Preview"]').parentElement;
       new MutationObserver((changes, observer) => {
         if (document.querySelectorAll('img[alt="thumb"]').length < 2 || !area.querySelector('img[alt="Collage Preview"]')) return;
         observer.disconnect();
         [...document.querySelectorAll('button')].find((button) => button.textContent.trim() === '下载拼图').click();
       }).observe(area, { childList: true, subtree: true });`,
    );
    await pickFiles(driver, [{ name: 'photo.jpg', type: 'image/jpeg', bytes: photo }]);
    const chosen = join(tollen.app.dirs.pictures, 'newest.jpg');
    await answerDialog({ title: 'Save File', text: chosen, key: 'Return' });
    const saved = await savedFile(chosen);
    // Both, stacked 10 px apart on white: the first picture centred above the photo.
    expect(pictureSize(saved)).toEqual({ width: 4000, height: 3610 });
    expect(colourDistance(decodedPixel(saved, 0, 0), [255, 255, 255])).toBeLessThanOrEqual(12);
    // Inside the first picture: its pixel (100, 100) is red 32, green 42, blue 128.
    expect(colourDistance(decodedPixel(saved, 1700, 100), [32, 42, 128])).toBeLessThanOrEqual(12);
  });

  // What must show together at the program's start size and at a common larger one, with a photo's 4:3
  // picture: where the picture is edited or shown, and the button that saves it.
  it.each([
    ['img-watermark', 1, ['//input[@type="text"]', '//img[@alt="Preview"]', '//button[normalize-space(.)="下载处理后的图片"]']],
    ['img-collage', 3, ['//img[@alt="Collage Preview"]', '//button[normalize-space(.)="下载拼图"]']],
    ['img-crop', 1, ['//img[@alt="Source"]', '//*[@data-handle="br"]', '//button[normalize-space(.)="下载结果"]']],
    ['id-photo', 1, ['//img[@alt="ID Photo Preview"]', '//input[@aria-label="缩放 (Zoom)"]', '//button[normalize-space(.)="下载证件照"]']],
  ] as const)('%s shows its picture and its save button without scrolling at 800 × 600 and 1280 × 800', async (tool, count, paths) => {
    const { driver } = tollen.app;
    for (const [width, height] of [
      [800, 600],
      [1280, 800],
    ]) {
      await showWindowAt(tollen.app, width, height);
      await openTool(driver, tool);
      await pickFiles(
        driver,
        Array.from({ length: count }, (_, i) => ({ name: `photo${i}.png`, type: 'image/png', bytes: samplePng(1600, 1200) })),
      );
      await waitFor(async () => (await onScreen(driver, paths)).outside.length === 0, `${paths.join(', ')} on screen at ${width} × ${height}`);
      expect((await onScreen(driver, paths)).scrolled).toBe(0);
    }
    await showWindowAt(tollen.app, 800, 600);
  });

  it('zooms the ID photo with the real mouse wheel over the preview, without scrolling the tool area', async () => {
    const { driver } = tollen.app;
    // Low enough for the tool area to scroll, so that a wheel that also scrolled would show.
    await showWindowAt(tollen.app, 800, 480);
    await openTool(driver, 'id-photo');
    await pick(driver, 'portrait.png', samplePng(600, 800));
    await waitFor(async () => (await driver.findElements(By.css('img[alt="ID Photo Preview"]'))).length > 0, 'the preview');
    const scrolled = () => driver.executeScript<number>('return document.querySelector("main").scrollTop');
    await driver.executeScript('const main = document.querySelector("main"); main.scrollTop = (main.scrollHeight - main.clientHeight) / 2;');
    const before = await scrolled();
    expect(before).toBeGreaterThan(0);
    const zoom = () => driver.executeScript<string>('return document.querySelector("[aria-label=\'缩放 (Zoom)\']").parentElement.querySelector(".font-mono").textContent');
    for (const [direction, label] of [['up', '125%'], ['down', '100%']] as const) {
      await turnWheel(tollen.app, '//*[@data-testid="id-photo-preview"]', direction, 5);
      await waitFor(async () => (await zoom()) === label, `the zoom at ${label}`);
      expect(await scrolled()).toBe(before);
    }
    await showWindowAt(tollen.app, 800, 600);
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
