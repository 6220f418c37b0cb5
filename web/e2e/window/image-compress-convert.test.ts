import { existsSync, readdirSync, renameSync, rmSync, symlinkSync, unlinkSync } from 'node:fs';
import { join } from 'node:path';
import { By, type WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import {
  bmpPixel,
  colourDistance,
  decodedPixel,
  formatOf,
  noisyJpeg,
  pictureSize,
  quartersJpeg,
  samplePng,
  swappedPrimariesProfile,
  withColourProfile,
  withExifOrientation,
} from '../harness/imageFiles';
import { decodePng, encodePng } from '../harness/png';
import { chooseOption, clickText, pickFiles } from '../harness/actions';
import { onScreen, showWindowAt } from '../harness/layout';
import { downloadsMatching, launchTollen, type TollenApp, waitFor, waitForDownload, waitForPage } from '../harness/tollen';

// The compression and conversion tools in the real window: every format is really written (the web
// view's canvas writes only JPEG and PNG), downloads land in Downloads without overwriting, and a file
// that is no picture ends the work with the tool's message.

const WIDTH = 40;
const HEIGHT = 30;
const sample = samplePng(WIDTH, HEIGHT);

async function openTool(driver: WebDriver, tool: string): Promise<void> {
  await driver.get(`tollen://localhost/index.html?tool=${tool}`);
  await waitFor(async () => (await driver.findElements(By.css('[data-testid="image-picker-input"]'))).length > 0, `the ${tool} view`);
}

const pick = (driver: WebDriver, name: string, type: string, bytes: Buffer) => pickFiles(driver, [{ name, type, bytes }]);
const chooseTarget = (driver: WebDriver, value: string) => chooseOption(driver, '#convert-target', value);
const bodyText = (driver: WebDriver) => driver.findElement(By.css('body')).getText();

/** Waits for the tool's message on the file `name` it cannot use, with no work under way. */
async function waitForRefusal(driver: WebDriver, name: string, what: string): Promise<void> {
  await waitFor(
    () =>
      driver.executeScript<boolean>(
        `return document.querySelector('[role="alert"]')?.textContent === arguments[0] + '：无法读取该图片，请换一张图片试试' &&
           !document.querySelector('[data-testid="convert-busy"]') && !document.body.textContent.includes('处理中...')`,
        name,
      ),
    `the refusal of ${what}`,
  );
}

describe('image compression and conversion in the real window', () => {
  let app: TollenApp;

  beforeAll(async () => {
    app = await launchTollen();
    await waitForPage(app.driver);
  });

  afterAll(async () => {
    await app?.stop();
  });

  // Converts a picked file in the conversion tool and resolves with the one download it makes; earlier
  // conversions' downloads are removed first. The download is a link, or a button where the host keeps the file.
  async function convertAndDownload(
    file: { name: string; type: string; bytes: Buffer },
    target: { value: string; label: string; ext: string },
    control: 'a' | 'button' = 'a',
  ): Promise<Buffer> {
    for (const name of downloadsMatching(app, /^converted_/)) rmSync(join(app.dirs.downloads, name));
    await pick(app.driver, file.name, file.type, file.bytes);
    await chooseTarget(app.driver, target.value);
    await clickText(app.driver, 'button', '开始转换');
    await clickText(app.driver, control, `下载 ${target.label}`);
    const [bytes] = await waitForDownload(app, new RegExp(`^converted_\\d{13}\\.${target.ext}$`));
    return bytes;
  }

  it('serves the packed WebAssembly encoders as application/wasm', async () => {
    const dist = process.env.TOLLEN_WEB_DIST;
    if (!dist) throw new Error('TOLLEN_WEB_DIST is not set');
    const modules = readdirSync(join(dist, 'assets')).filter((name) => name.endsWith('.wasm'));
    expect(modules.length).toBeGreaterThan(0);
    await openTool(app.driver, 'img-convert');
    for (const name of modules) {
      const answer = (await app.driver.executeAsyncScript(
        `const done = arguments[1];
         fetch('/assets/' + arguments[0]).then(async (r) => done([r.headers.get('Content-Type'), WebAssembly.validate(await r.arrayBuffer())]));`,
        name,
      )) as [string, boolean];
      expect(answer, name).toEqual(['application/wasm', true]);
    }
  });

  // A PNG or BMP the host makes stays in the host and is downloaded with a button.
  it.each([
    ['image/jpeg', 'JPG / JPEG', 'jpg', 'jpeg', 'a'],
    ['image/png', 'PNG', 'png', 'png', 'button'],
    ['image/webp', 'WEBP', 'webp', 'webp', 'a'],
    ['image/bmp', 'BMP', 'bmp', 'bmp', 'button'],
  ] as const)('converts a PNG to %s and downloads a file that holds it', async (value, label, ext, format, control) => {
    await openTool(app.driver, 'img-convert');
    const bytes = await convertAndDownload({ name: 'sample.png', type: 'image/png', bytes: sample }, { value, label, ext }, control);
    expect(formatOf(bytes)).toBe(format);
    expect(pictureSize(bytes)).toEqual({ width: WIDTH, height: HEIGHT });
    if (format === 'bmp') {
      const rowSize = Math.ceil((WIDTH * 3) / 4) * 4;
      expect(bytes.length).toBe(54 + rowSize * HEIGHT);
      expect(bmpPixel(bytes, WIDTH - 1, 0)).toEqual([255, 255, 255]);
      expect(bmpPixel(bytes, 0, 0)).toEqual([128, 0, 0]);
    }
  });

  it.each([
    ['image/jpeg', 'JPG / JPEG', 'jpg', 'a'],
    ['image/webp', 'WEBP', 'webp', 'a'],
    ['image/png', 'PNG', 'png', 'button'],
  ] as const)('turns a photo upright by its own orientation when converting to %s', async (value, label, ext, control) => {
    await openTool(app.driver, 'img-convert');
    const base64 = (await app.driver.executeAsyncScript(
      `const done = arguments[0];
       const canvas = document.createElement('canvas');
       canvas.width = ${WIDTH};
       canvas.height = ${HEIGHT};
       canvas.getContext('2d').fillRect(0, 0, 10, 10);
       canvas.toBlob((blob) => blob.arrayBuffer().then((b) => done(btoa(String.fromCharCode(...new Uint8Array(b))))), 'image/jpeg', 0.9);`,
    )) as string;
    const photo = withExifOrientation(Buffer.from(base64, 'base64'), 6);
    const bytes = await convertAndDownload({ name: 'phone.jpg', type: 'image/jpeg', bytes: photo }, { value, label, ext }, control);
    expect(pictureSize(bytes)).toEqual({ width: HEIGHT, height: WIDTH });
  });

  // A JPEG becomes a JPEG in the host (the web view's decoder is slow), in the converter and the
  // compressor: the file and the compressor's two pictures must show what the web view shows of the
  // photo, its colour profile and orientation applied. Stored 96 × 64, it is shown 64 × 96.
  const profiled = {
    stored: [
      [220, 40, 40],
      [40, 190, 40],
      [40, 40, 220],
      [220, 220, 40],
    ],
    // The middle of each quarter as shown.
    points: [
      [16, 24],
      [48, 24],
      [16, 72],
      [48, 72],
    ],
  };
  const profiledPhoto = () => withExifOrientation(withColourProfile(quartersJpeg(96, 64, profiled.stored), swappedPrimariesProfile()), 6);

  /** The web view's own drawing of the picture `bytes` at `profiled.points`. */
  async function drawnByEngine(bytes: Buffer): Promise<number[][]> {
    const drawn = (await app.driver.executeAsyncScript(
      `const [base64, points, done] = arguments;
       const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
       createImageBitmap(new Blob([bytes]), { imageOrientation: 'from-image' }).then((bitmap) => {
         const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
         const context = canvas.getContext('2d');
         context.drawImage(bitmap, 0, 0);
         done(points.map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3))));
       }, (error) => done(String(error)));`,
      bytes.toString('base64'),
      profiled.points,
    )) as number[][] | string;
    if (typeof drawn === 'string') throw new Error(drawn);
    return drawn;
  }

  /** The web view's own drawing of `photo` at `profiled.points`, and the host's answer for it at `quality` (as JPEG, or `headers` asks). */
  async function shownAndHostMade(photo: Buffer, quality: string, headers: Record<string, string> = {}): Promise<{ shown: number[][]; host: Buffer }> {
    const shown = await drawnByEngine(photo);
    // Upright, the top left is the stored bottom left, blue, which the profile's colorants show red.
    expect(colourDistance(shown[0], [220, 40, 40]), String(shown)).toBeLessThanOrEqual(40);
    const host = (await app.driver.executeAsyncScript(
      `const [base64, headers, done] = arguments;
       const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
       HostBridge('convert_photo', bytes, { headers }).then(
         (answer) => { const view = new Uint8Array(answer); let text = ''; for (const b of view) text += String.fromCharCode(b); done(btoa(text)); },
         (error) => done({ error: String(error) }));`,
      photo.toString('base64'),
      { quality, ...headers },
    )) as string | { error: string };
    if (typeof host !== 'string') throw new Error(host.error);
    return { shown, host: Buffer.from(host, 'base64') };
  }

  /** Checks that the JPEG `bytes` is upright and shows `shown` at `profiled.points`. */
  function expectShownAs(bytes: Buffer, shown: number[][]): void {
    expect(formatOf(bytes)).toBe('jpeg');
    expect(pictureSize(bytes)).toEqual({ width: 64, height: 96 });
    profiled.points.forEach(([x, y], index) => {
      const seen = decodedPixel(bytes, x, y);
      expect(colourDistance(seen, shown[index]), `at ${x}, ${y}: ${seen} against ${shown[index]}`).toBeLessThanOrEqual(16);
    });
  }

  it('converts a photo with a colour profile and an orientation to JPEG as the web view shows it', async () => {
    const photo = profiledPhoto();
    await openTool(app.driver, 'img-convert');
    const { shown, host } = await shownAndHostMade(photo, '0.92');
    const bytes = await convertAndDownload({ name: 'phone.jpg', type: 'image/jpeg', bytes: photo }, { value: 'image/jpeg', label: 'JPG / JPEG', ext: 'jpg' });
    // The tool's file is the host's.
    expect(bytes.equals(host)).toBe(true);
    expectShownAs(bytes, shown);
  });

  it('converts a photo with a colour profile and an orientation to WebP as the web view shows it', async () => {
    const photo = profiledPhoto();
    await openTool(app.driver, 'img-convert');
    const { shown, host } = await shownAndHostMade(photo, '0.92', { format: 'webp' });
    const bytes = await convertAndDownload({ name: 'phone.jpg', type: 'image/jpeg', bytes: photo }, { value: 'image/webp', label: 'WEBP', ext: 'webp' });
    // The tool's file is the host's.
    expect(bytes.equals(host)).toBe(true);
    expect(formatOf(bytes)).toBe('webp');
    expect(pictureSize(bytes)).toEqual({ width: 64, height: 96 });
    const seen = await drawnByEngine(bytes);
    profiled.points.forEach(([x, y], index) => {
      expect(colourDistance(seen[index], shown[index]), `at ${x}, ${y}: ${seen[index]} against ${shown[index]}`).toBeLessThanOrEqual(16);
    });
  });

  // A JPEG to become a BMP is made and kept by the host (36 MB for a phone photo, slow to carry to the
  // page), and saved from there into Downloads as a link's download is.
  it('converts a photo with a colour profile and an orientation to BMP as the web view shows it, saved by the host', async () => {
    const photo = profiledPhoto();
    await openTool(app.driver, 'img-convert');
    const { shown } = await shownAndHostMade(photo, '0.92');
    const bytes = await convertAndDownload({ name: 'phone.jpg', type: 'image/jpeg', bytes: photo }, { value: 'image/bmp', label: 'BMP', ext: 'bmp' }, 'button');
    expect(formatOf(bytes)).toBe('bmp');
    expect(pictureSize(bytes)).toEqual({ width: 64, height: 96 });
    expect(bytes.length).toBe(54 + 64 * 3 * 96);
    profiled.points.forEach(([x, y], index) => {
      const seen = bmpPixel(bytes, x, y).reverse();
      expect(colourDistance(seen, shown[index]), `at ${x}, ${y}: ${seen} against ${shown[index]}`).toBeLessThanOrEqual(16);
    });
    // Saved twice at once (a double click) into a downloads folder that is a link to another folder, as
    // where it lives on another disk: each save gets a name of its own beside the first file.
    const folder = app.dirs.downloads;
    const elsewhere = `${folder}.elsewhere`;
    renameSync(folder, elsewhere);
    symlinkSync(elsewhere, folder);
    try {
      const button = await waitFor(
        async () => (await app.driver.findElements(By.xpath("//button[normalize-space(.)='下载 BMP']")))[0],
        'the button that saves the BMP',
      );
      await app.driver.actions().doubleClick(button).perform();
      const saved = await waitForDownload(app, /^converted_\d{13}( \([12]\))?\.bmp$/, 3);
      expect(saved.every((file) => file.equals(bytes))).toBe(true);
      expect(readdirSync(elsewhere).filter((name) => name.startsWith('converted_'))).toHaveLength(3);
    } finally {
      unlinkSync(folder);
      renameSync(elsewhere, folder);
    }
  });

  // What the host keeps for a page goes with that page: after a reload, the new page cannot save the old
  // page's BMP by its id (nor could another page guess one: 32 random hexadecimal digits).
  it('lets go of a BMP the host keeps once its page is reloaded', async () => {
    await openTool(app.driver, 'img-convert');
    const call = (script: string, ...values: unknown[]) =>
      app.driver.executeAsyncScript<{ value?: unknown; rejected?: unknown }>(
        `const done = arguments[arguments.length - 1];
         ${script}.then((value) => done({ value }), (rejected) => done({ rejected }));`,
        ...values,
      );
    const kept = await call(
      `HostBridge('convert_photo', Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0)), { headers: { format: 'bmp' } })`,
      quartersJpeg(16, 16, [[200, 30, 30], [30, 200, 30], [30, 30, 200], [200, 200, 30]]).toString('base64'),
    );
    const id = (kept.value as { held?: unknown } | undefined)?.held;
    expect(id, JSON.stringify(kept)).toMatch(/^[0-9a-f]{32}$/);
    const save = `HostBridge('save_held_file', { held: arguments[0], name: 'kept-for-its-page.bmp' })`;
    expect(await call(save, id)).toEqual({ value: 'kept-for-its-page.bmp' });

    await app.driver.navigate().refresh();
    await waitForPage(app.driver);
    const after = await call(save, id);
    expect(after.rejected).toMatchObject({ kind: 'refused' });
    expect(String((after.rejected as { reason?: unknown }).reason)).toContain('no such file');
    expect(downloadsMatching(app, /^kept-for-its-page/)).toEqual(['kept-for-its-page.bmp']);
    rmSync(join(app.dirs.downloads, 'kept-for-its-page.bmp'));
  });

  it('compresses a photo with a colour profile and an orientation, both pictures and the file as the web view shows it', async () => {
    const photo = profiledPhoto();
    await openTool(app.driver, 'img-compress');
    const { shown, host } = await shownAndHostMade(photo, '0.8');
    for (const name of downloadsMatching(app, /^profiled_compressed/)) rmSync(join(app.dirs.downloads, name));
    await pick(app.driver, 'profiled.jpg', 'image/jpeg', photo);
    const pictures = await waitFor(
      () =>
        app.driver.executeScript<number[][][] | null>(
          `const shown = ['Original', 'Compressed'].map((alt) => document.querySelector('img[alt="' + alt + '"]'));
           if (!shown.every((image) => image?.complete && image.naturalWidth > 0)) return null;
           return shown.map((image) => {
             const canvas = document.createElement('canvas');
             canvas.width = image.naturalWidth;
             canvas.height = image.naturalHeight;
             const context = canvas.getContext('2d');
             context.drawImage(image, 0, 0);
             return arguments[0].map(([x, y]) => Array.from(context.getImageData(x, y, 1, 1).data.slice(0, 3)));
           });`,
          profiled.points,
        ),
      'both pictures',
    );
    for (const [pane, seen] of pictures.entries()) {
      seen.forEach((colour, index) => expect(colourDistance(colour, shown[index]), `pane ${pane}, point ${index}: ${colour} against ${shown[index]}`).toBeLessThanOrEqual(16));
    }
    await clickText(app.driver, 'button', '下载图片');
    const [bytes] = await waitForDownload(app, /^profiled_compressed\.jpg$/);
    expect(bytes.equals(host)).toBe(true);
    expectShownAs(bytes, shown);
  });

  // The worker cannot decode an SVG itself: the page draws it, and the canvas's pixels go to the worker.
  it.each([
    ['image/bmp', 'BMP', 'bmp'],
    ['image/webp', 'WEBP', 'webp'],
  ] as const)('converts an SVG drawn in the page to %s', async (value, label, ext) => {
    const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="${WIDTH}" height="${HEIGHT}"><rect width="10" height="${HEIGHT}" fill="#ff0000"/></svg>`;
    await openTool(app.driver, 'img-convert');
    const bytes = await convertAndDownload({ name: 'drawing.svg', type: 'image/svg+xml', bytes: Buffer.from(svg) }, { value, label, ext });
    expect(formatOf(bytes)).toBe(ext);
    expect(pictureSize(bytes)).toEqual({ width: WIDTH, height: HEIGHT });
    if (ext === 'bmp') {
      expect(bmpPixel(bytes, 0, HEIGHT - 1)).toEqual([0, 0, 255]);
      expect(bmpPixel(bytes, WIDTH - 1, 0)).toEqual([255, 255, 255]);
    }
  });

  it('compresses twice to the same name and keeps both downloads', async () => {
    await openTool(app.driver, 'img-compress');
    await pick(app.driver, 'holiday.png', 'image/png', sample);
    await clickText(app.driver, 'button', '下载图片');
    await waitForDownload(app, /^holiday_compressed( \(\d+\))?\.jpg$/);
    await clickText(app.driver, 'button', '下载图片');
    const files = await waitForDownload(app, /^holiday_compressed( \(\d+\))?\.jpg$/, 2);
    expect(downloadsMatching(app, /^holiday_compressed/).sort()).toEqual(['holiday_compressed (1).jpg', 'holiday_compressed.jpg']);
    for (const bytes of files) {
      expect(formatOf(bytes)).toBe('jpeg');
      expect(pictureSize(bytes)).toEqual({ width: WIDTH, height: HEIGHT });
    }
    expect(files[0].equals(files[1])).toBe(true);
  });

  // Both panes show copies scaled down in the worker, the original's made from the decode the encoding
  // needs: a phone photo stands upright in both, as in the saved file.
  it('shows a phone photo upright and scaled down beside its upright result, and saves it upright', async () => {
    await openTool(app.driver, 'img-compress');
    await pick(app.driver, 'phone.jpg', 'image/jpeg', withExifOrientation(noisyJpeg(1600, 1200), 6));
    const sizes = await waitFor(
      () =>
        app.driver.executeScript<number[][] | null>(
          `const shown = ['Original', 'Compressed'].map((alt) => document.querySelector('img[alt="' + alt + '"]'));
           return shown.every((image) => image?.complete && image.naturalWidth > 0) ? shown.map((image) => [image.naturalWidth, image.naturalHeight]) : null;`,
        ),
      'both pictures',
    );
    const scale = Math.min(2, await app.driver.executeScript<number>('return Math.max(1, window.devicePixelRatio || 1)'));
    const fitted = [Math.round(600 * scale), Math.round(800 * scale)];
    expect(sizes).toEqual([fitted, fitted]);
    await clickText(app.driver, 'button', '下载图片');
    const [bytes] = await waitForDownload(app, /^phone_compressed\.jpg$/);
    expect(pictureSize(bytes)).toEqual({ width: 1200, height: 1600 });
  });

  it('compresses a PNG with transparency to a JPEG that is white where the PNG was transparent', async () => {
    await openTool(app.driver, 'img-compress');
    // Opaque on its left half, transparent on its right.
    await pick(app.driver, 'clear.png', 'image/png', samplePng(80, 60));
    await clickText(app.driver, 'button', '下载图片');
    const [bytes] = await waitForDownload(app, /^clear_compressed\.jpg$/);
    expect(formatOf(bytes)).toBe('jpeg');
    for (const [x, y, colour] of [
      [79, 0, [255, 255, 255]],
      [79, 59, [255, 255, 255]],
      // The opaque half keeps its colours: red and green grow with x and y, blue is 128.
      [0, 0, [0, 0, 128]],
    ] as const) {
      const pixel = decodedPixel(bytes, x, y);
      expect(colourDistance(pixel, colour), `(${x}, ${y}) is ${pixel.join(', ')}`).toBeLessThanOrEqual(12);
    }
  });

  it.each([
    ['img-compress', '处理中...'],
    ['img-convert', null],
  ])('%s ends busy with its message for a file that is no picture', async (tool, busyText) => {
    await openTool(app.driver, tool);
    await pick(app.driver, 'broken.png', 'image/png', Buffer.from('this is not a picture'));
    if (tool === 'img-convert') await clickText(app.driver, 'button', '开始转换');
    const alert = await waitFor(async () => (await app.driver.findElements(By.css('[role="alert"]')))[0], 'the message');
    expect(await alert.getText()).toBe('broken.png：无法读取该图片，请换一张图片试试');
    const body = await app.driver.findElement(By.css('body')).getText();
    if (busyText) expect(body).not.toContain(busyText);
    expect(body).not.toContain('下载图片');
    expect(body).not.toContain('转换成功');
    if (tool === 'img-convert') {
      expect(await app.driver.findElement(By.xpath("//button[normalize-space(.)='开始转换']")).isEnabled()).toBe(true);
    }
    expect(existsSync(app.dirs.downloads) && downloadsMatching(app, /broken/)).toEqual([]);
  });

  // What must show together at the program's start size and at a common larger one, with a photo's 4:3
  // picture (and, in the compressor, a portrait one): the picture or file, the result, and what downloads it.
  const compressorParts = ['//img[@alt="Original"]', '//input[@id="compress-quality"]', '//img[@alt="Compressed"]', '//button[normalize-space(.)="下载图片"]'];
  it.each([
    ['img-compress', 1600, 1200, compressorParts],
    ['img-compress', 1200, 1600, compressorParts],
    ['img-convert', 1600, 1200, ['//*[@data-testid="convert-file-box"]', '//button[normalize-space(.)="开始转换"]', '//a[@download]']],
  ] as const)('%s shows a %i × %i picture, the result and its download without scrolling at 800 × 600 and 1280 × 800', async (tool, pictureWidth, pictureHeight, paths) => {
    for (const [width, height] of [
      [800, 600],
      [1280, 800],
    ]) {
      await showWindowAt(app, width, height);
      await openTool(app.driver, tool);
      await pick(app.driver, 'photo.png', 'image/png', samplePng(pictureWidth, pictureHeight));
      if (tool === 'img-convert') await clickText(app.driver, 'button', '开始转换');
      await waitFor(async () => (await onScreen(app.driver, paths)).outside.length === 0, `${paths.join(', ')} on screen at ${width} × ${height}`);
      expect((await onScreen(app.driver, paths)).scrolled).toBe(0);
    }
    await showWindowAt(app, 800, 600);
  });

  it('refuses a JPEG cut short the same way every time, in the converter and the compressor alike', async () => {
    await openTool(app.driver, 'img-convert');
    const jpeg = noisyJpeg(400, 300);
    const cut = jpeg.subarray(0, Math.floor(jpeg.length * 0.9));
    // A good picture's result is on screen first: the refusal withdraws it.
    await pick(app.driver, 'whole.jpg', 'image/jpeg', jpeg);
    await clickText(app.driver, 'button', '开始转换');
    await waitFor(async () => (await bodyText(app.driver)).includes('转换成功'), 'the first result');
    for (let round = 0; round < 3; round++) {
      if (round < 2) await pick(app.driver, 'cut.jpg', 'image/jpeg', cut);
      await clickText(app.driver, 'button', '开始转换');
      await waitForRefusal(app.driver, 'cut.jpg', `conversion ${round + 1}`);
      expect(await bodyText(app.driver)).not.toContain('转换成功');
      expect(await app.driver.findElements(By.css('a[download]'))).toHaveLength(0);
    }
    await openTool(app.driver, 'img-compress');
    await pick(app.driver, 'whole.jpg', 'image/jpeg', jpeg);
    await waitFor(async () => (await bodyText(app.driver)).includes('下载图片'), 'the compressed picture');
    for (let round = 0; round < 2; round++) {
      await pick(app.driver, 'cut.jpg', 'image/jpeg', cut);
      await waitForRefusal(app.driver, 'cut.jpg', `compression ${round + 1}`);
      expect(await bodyText(app.driver)).not.toContain('下载图片');
      // Nothing of a file no decoder draws is shown, so nothing of it is decoded on the page.
      expect(await app.driver.findElements(By.css('img[alt="Original"]'))).toHaveLength(0);
    }
  });

  // A 12-megapixel picture: each pixel's colour follows from where it is.
  const LARGE = { width: 4000, height: 3000 };
  function largePicture(): Uint8Array {
    const { width, height } = LARGE;
    const rgba = new Uint8Array(width * height * 4);
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) rgba.set([(x * 255) / width, (y * 255) / height, ((x + y) * 127) / (width + height), 255], (y * width + x) * 4);
    }
    return rgba;
  }

  it('converts a 12-megapixel picture to a PNG the host keeps, downloaded whole with every pixel', async () => {
    const rgba = largePicture();
    await openTool(app.driver, 'img-convert');
    const bytes = await convertAndDownload(
      { name: 'large.png', type: 'image/png', bytes: encodePng(LARGE.width, LARGE.height, rgba) },
      { value: 'image/png', label: 'PNG', ext: 'png' },
      'button',
    );
    const decoded = decodePng(bytes);
    expect([decoded.width, decoded.height]).toEqual([LARGE.width, LARGE.height]);
    // Opaque, so written as RGB; every pixel as picked.
    expect(decoded.channels).toBe(3);
    for (let index = 0; index < LARGE.width * LARGE.height; index += 997) {
      const got = Array.from(decoded.data.subarray(index * 3, index * 3 + 3));
      expect(got, `pixel ${index}`).toEqual(Array.from(rgba.subarray(index * 4, index * 4 + 3)));
    }
  });

  // How long the page's thread is held meanwhile is measured by bench/image, not asserted here.
  it('converts a 12-megapixel picture to a WebP of its full size, which the web view reads back', async () => {
    const { width, height } = LARGE;
    await openTool(app.driver, 'img-convert');
    await pick(app.driver, 'large.png', 'image/png', encodePng(width, height, largePicture()));
    await chooseTarget(app.driver, 'image/webp');
    await clickText(app.driver, 'button', '开始转换');
    await waitFor(async () => (await app.driver.findElements(By.xpath(`//a[normalize-space(.)='下载 WEBP']`))).length > 0, 'the result');
    const read = (await app.driver.executeAsyncScript(
      `const done = arguments[0];
       fetch(document.querySelector('a[download]').href).then((r) => r.blob()).then(async (blob) => {
         const head = Array.from(new Uint8Array(await blob.slice(0, 30).arrayBuffer()));
         const bitmap = await createImageBitmap(blob);
         done({ head, width: bitmap.width, height: bitmap.height });
       }, (error) => done({ error: String(error) }));`,
    )) as { head: number[]; width: number; height: number };
    const head = Buffer.from(read.head);
    expect(formatOf(head)).toBe('webp');
    expect([head.readUInt16LE(26) & 0x3fff, head.readUInt16LE(28) & 0x3fff]).toEqual([width, height]);
    expect([read.width, read.height]).toEqual([width, height]);
  });
});
