import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, type WebDriver } from 'selenium-webdriver';
import { describe, expect, it } from 'vitest';
import { clickText, type PickedFile, pickFiles } from '../harness/actions';
import { dragOntoWindow } from '../harness/drag';
import { cutWithEnd, gradientJpeg, overstatedJpeg, pictureSize, samplePng } from '../harness/imageFiles';
import { launchForSuite } from '../harness/suite';
import { answerDialog, waitFor } from '../harness/tollen';

// Picking pictures into the image tools in the real window, as a user meets it: from a pick until the new
// picture is shown, a busy sign stands in its place and nothing older can be saved; the collage keeps the
// order the pictures were selected in; every file not taken is named with why.

async function openTool(driver: WebDriver, tool: string): Promise<void> {
  await driver.get(`tollen://localhost/index.html?tool=${tool}`);
  await waitFor(async () => (await driver.findElements(By.css('[data-testid="image-picker-input"]'))).length > 0, `the ${tool} view`);
}

const shownCount = (driver: WebDriver, alt: string) => driver.executeScript<number>(`return document.querySelectorAll('img[alt="${alt}"]').length`);

interface RightAfterPick {
  busy: string | null;
  saveDisabled: boolean | null;
  shown: number;
}

/**
 * Picks `files` and, in the same task, before the page does anything else, reads what the tool shows and
 * presses its save button `save` (the press a hasty user makes): whether a busy sign stands there, whether
 * the save is disabled and how many `alt` pictures are shown.
 */
function pickAndPress(driver: WebDriver, files: PickedFile[], save: string, alt: string): Promise<RightAfterPick> {
  return driver.executeScript<RightAfterPick>(
    `const [files, save, alt] = arguments;
     const input = document.querySelector('[data-testid="image-picker-input"]');
     const transfer = new DataTransfer();
     for (const file of files) {
       const bytes = Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0));
       transfer.items.add(new File([bytes], file.name, { type: file.type }));
     }
     input.files = transfer.files;
     input.dispatchEvent(new Event('change', { bubbles: true }));
     const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === save);
     button?.click();
     return {
       busy: document.querySelector('[role="status"]')?.textContent ?? null,
       saveDisabled: button ? button.disabled : null,
       shown: document.querySelectorAll('img[alt="' + alt + '"]').length,
     };`,
    files.map(({ name, type, bytes }) => ({ name, type, base64: bytes.toString('base64') })),
    save,
    alt,
  );
}

/** The shape of each collage thumbnail, in list order: "wide" or "tall". */
const thumbnailShapes = (driver: WebDriver) =>
  driver.executeScript<string[]>(
    `return [...document.querySelectorAll('img[alt="thumb"]')].map((img) => (img.naturalWidth > img.naturalHeight ? 'wide' : 'tall'));`,
  );

describe('picking pictures into the image tools in the real window', () => {
  const tollen = launchForSuite();
  // A phone photo's size: its decoding takes seconds, long enough for a hasty press.
  const photo = gradientJpeg(4000, 3000);
  const portrait = samplePng(300, 600);

  it.each([
    ['img-watermark', '下载处理后的图片', 'Preview'],
    ['id-photo', '下载证件照', 'ID Photo Preview'],
    ['img-crop', '下载结果', 'Source'],
    ['img-collage', '下载拼图', 'Collage Preview'],
  ])('%s shows a busy sign, not the earlier picture, from a new pick until the new one shows, and cannot save meanwhile', async (tool, save, alt) => {
    const { driver } = tollen.app;
    await openTool(driver, tool);
    await pickFiles(driver, [{ name: 'first.png', type: 'image/png', bytes: samplePng(800, 600) }]);
    await waitFor(async () => (await shownCount(driver, alt)) > 0, 'the first picture');
    const files = tool === 'img-collage' ? [{ name: 'photo.jpg', type: 'image/jpeg', bytes: photo }, { name: 'tall.png', type: 'image/png', bytes: portrait }] : [{ name: 'photo.jpg', type: 'image/jpeg', bytes: photo }];
    const after = await pickAndPress(driver, files, save, alt);
    expect(after).toEqual({ busy: '图片读取中...', saveDisabled: true, shown: 0 });
    await waitFor(async () => (await shownCount(driver, alt)) > 0 && (await driver.findElements(By.css('[role="status"]'))).length === 0, 'the new picture');
    if (tool === 'img-collage') expect(await thumbnailShapes(driver)).toEqual(['wide', 'wide', 'tall']);
  });

  it('saves the new photo, not the earlier picture, after a press made the moment it was picked', async () => {
    const { driver } = tollen.app;
    await openTool(driver, 'img-watermark');
    await pickFiles(driver, [{ name: 'first.png', type: 'image/png', bytes: samplePng(800, 600) }]);
    await waitFor(async () => (await shownCount(driver, 'Preview')) > 0, 'the first picture');
    const after = await pickAndPress(driver, [{ name: 'photo.jpg', type: 'image/jpeg', bytes: photo }], '下载处理后的图片', 'Preview');
    expect(after.saveDisabled).toBe(true);
    await waitFor(async () => (await shownCount(driver, 'Preview')) > 0, 'the photo');
    // Had the early press saved, its dialog would take this name and the file would be 800 × 600.
    await driver.executeScript(`[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '下载处理后的图片').click();`);
    const chosen = join(tollen.app.dirs.pictures, 'after-pick.jpg');
    await answerDialog({ title: 'Save File', text: chosen, key: 'Return' });
    const saved = await waitFor(() => {
      try {
        const bytes = readFileSync(chosen);
        return bytes.readUInt16BE(bytes.length - 2) === 0xffd9 ? bytes : undefined;
      } catch {
        return undefined;
      }
    }, 'the saved file');
    expect(pictureSize(saved)).toEqual({ width: 4000, height: 3000 });
  });

  it('keeps the collage in the order of selection, within one selection and across two, whichever decodes first', async () => {
    const { driver } = tollen.app;
    await openTool(driver, 'img-collage');
    // The photo takes seconds to decode, the small portrait PNG a moment: picked first, the photo stays first.
    await pickFiles(driver, [
      { name: 'photo.jpg', type: 'image/jpeg', bytes: photo },
      { name: 'tall.png', type: 'image/png', bytes: portrait },
    ]);
    await waitFor(async () => (await thumbnailShapes(driver)).length === 2, 'both pictures in the list');
    expect(await thumbnailShapes(driver)).toEqual(['wide', 'tall']);
    // A second selection made while the first is being decoded comes after it.
    await pickFiles(driver, [{ name: 'photo2.jpg', type: 'image/jpeg', bytes: photo }]);
    await pickFiles(driver, [{ name: 'tall2.png', type: 'image/png', bytes: portrait }]);
    await waitFor(async () => (await thumbnailShapes(driver)).length === 4, 'four pictures in the list');
    expect(await thumbnailShapes(driver)).toEqual(['wide', 'tall', 'wide', 'tall']);
  });

  // Damaged photos that still look whole by their structure: the web view's decoder would draw them with
  // grey where the data is missing (the overstated one after a minute and a gigabyte). Every tool refuses
  // them by name, as the host's decoder judges them.
  const damaged = [
    ['cut.jpg', cutWithEnd(photo, 0.6)],
    ['overstated.jpg', overstatedJpeg(gradientJpeg(1200, 900), 8000, 8000)],
  ] as const;
  it.each(['img-compress', 'img-convert', 'img-watermark', 'id-photo', 'img-crop', 'img-collage'])('%s refuses a damaged photo by name', async (tool) => {
    const { driver } = tollen.app;
    await openTool(driver, tool);
    for (const [name, bytes] of damaged) {
      await pickFiles(driver, [{ name, type: 'image/jpeg', bytes }]);
      if (tool === 'img-convert') await clickText(driver, 'button', '开始转换');
      const refusal = await waitFor(async () => {
        const text = await driver.executeScript<string | null>('return document.querySelector(\'[role="alert"]\')?.textContent ?? null');
        return text?.startsWith(name) ? text : undefined;
      }, `the refusal of ${name}`);
      expect(refusal).toBe(`${name}：无法读取该图片，请换一张图片试试`);
      expect(await driver.executeScript('return document.querySelectorAll(\'img[alt="thumb"], img[alt="Compressed"], img[alt="Preview"], img[alt="Source"]\').length')).toBe(0);
    }
  });

  it('names a dropped file that is not a picture, in a tool and where no tool takes drops', async () => {
    const { driver } = tollen.app;
    const notes = join(tollen.app.dirs.root, 'notes.txt');
    writeFileSync(notes, 'not a picture');

    await openTool(driver, 'img-watermark');
    await dragOntoWindow(notes);
    const notice = await waitFor(async () => (await driver.findElements(By.css('[role="alert"]')))[0], 'the notice');
    expect(await notice.getText()).toBe('notes.txt：不是图片');

    await driver.get('tollen://localhost/index.html');
    await waitFor(async () => (await driver.findElements(By.css('h1'))).length > 0, 'the overview');
    await driver.executeScript('window.__alerts = []; window.alert = (message) => { window.__alerts.push(String(message)); };');
    await dragOntoWindow(notes);
    const alerts = await waitFor(async () => {
      const shown = await driver.executeScript<string[]>('return window.__alerts');
      return shown.length > 0 ? shown : undefined;
    }, 'the alert');
    expect(alerts).toEqual(['以下文件未能打开：\nnotes.txt：当前页面不接收拖入的文件，请先打开图片工具']);
  });
});
