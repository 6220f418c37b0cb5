import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { canvasFontFamily } from '../../shell/fonts';
import { decodePng, type Pixels } from '../harness/png';
import { launchForSuite } from '../harness/suite';
import { waitFor, windowScreenshot } from '../harness/tollen';

// Chinese in the page and on its canvases takes the Simplified Chinese shapes, also under the C locale,
// where the system's fallback would pick the Japanese face: 骨 and 角 are drawn differently by the two.

const SAMPLE = '骨角';
const BOX = { width: 140, height: 72 };

// Every sample is drawn the same way in a box of its own along the top of the window: what differs
// between two boxes is only the face the web view chose for the text.
const samples = {
  page: '',
  sans: 'font-sans',
  serif: 'font-serif',
  mono: 'font-mono',
  sansSC: '"Noto Sans CJK SC"',
  sansJP: '"Noto Sans CJK JP"',
  serifSC: '"Noto Serif CJK SC"',
  serifJP: '"Noto Serif CJK JP"',
  monoSC: '"Noto Sans Mono CJK SC"',
  monoJP: '"Noto Sans Mono CJK JP"',
};

const PER_ROW = 5;

// A digest of the ink in the sample box at `index`: the smallest rectangle around its dark pixels, so
// that two faces with the same glyphs but another baseline (the first face of a stack sets the line's
// metrics) still compare equal.
function box(pixels: Pixels, index: number): string {
  const left = (index % PER_ROW) * BOX.width;
  const top = Math.floor(index / PER_ROW) * BOX.height;
  const dark = (x: number, y: number) => pixels.data[(y * pixels.width + x) * pixels.channels] < 128;
  let [minX, minY, maxX, maxY] = [Infinity, Infinity, -1, -1];
  for (let y = top; y < top + BOX.height; y++) {
    for (let x = left; x < left + BOX.width; x++) {
      if (!dark(x, y)) continue;
      [minX, minY, maxX, maxY] = [Math.min(minX, x), Math.min(minY, y), Math.max(maxX, x), Math.max(maxY, y)];
    }
  }
  const hash = createHash('sha256');
  for (let y = minY; y <= maxY; y++) {
    const start = (y * pixels.width + minX) * pixels.channels;
    hash.update(pixels.data.subarray(start, start + (maxX - minX + 1) * pixels.channels));
  }
  return `${maxX - minX + 1}x${maxY - minY + 1} ${hash.digest('hex').slice(0, 16)}`;
}

describe('Chinese glyph shapes in the real window', () => {
  const tollen = launchForSuite({ env: { LANG: 'C', LC_ALL: 'C', LANGUAGE: '' } });

  it('draws the page text, the font-sans, font-serif and font-mono stacks in the Simplified Chinese faces', async () => {
    await tollen.app.driver.executeScript(
      `const [samples, box, text] = arguments;
       Object.entries(samples).forEach(([name, font], index) => {
         const element = document.createElement('div');
         element.textContent = text;
         element.style.cssText = 'position:fixed;z-index:99999;background:#fff;color:#000;font-size:48px;' +
           'line-height:' + box.height + 'px;overflow:hidden;white-space:nowrap;' +
           'left:' + (index % box.perRow) * box.width + 'px;top:' + Math.floor(index / box.perRow) * box.height + 'px;' +
           'width:' + box.width + 'px;height:' + box.height + 'px';
         if (font.startsWith('font-')) element.className = font;
         else if (font) element.style.fontFamily = font;
         document.body.appendChild(element);
       });`,
      samples,
      { ...BOX, perRow: PER_ROW },
      SAMPLE,
    );
    // Once the samples are on the screen, the Japanese and the Chinese faces draw them differently.
    const drawn = await waitFor(async () => {
      // The window as the X server shows it: the web view's own snapshot can hang when the page is drawn
      // without GPU compositing.
      const pixels = decodePng(Buffer.from(await windowScreenshot(tollen.app), 'base64'));
      const boxes = Object.fromEntries(Object.keys(samples).map((name, index) => [name, box(pixels, index)]));
      return boxes.sansSC !== boxes.sansJP && !boxes.sansSC.startsWith('-') ? boxes : undefined;
    }, 'the samples on the screen');
    expect(drawn.serifSC).not.toBe(drawn.serifJP);
    expect(drawn.monoSC).not.toBe(drawn.monoJP);
    expect(drawn.page).toBe(drawn.sansSC);
    expect(drawn.sans).toBe(drawn.sansSC);
    expect(drawn.serif).toBe(drawn.serifSC);
    expect(drawn.mono).toBe(drawn.monoSC);
  });

  it('draws canvas text in the canvas font family in the Simplified Chinese face', async () => {
    const drawn = await tollen.app.driver.executeScript<Record<string, string>>(
      `const [families, text] = arguments;
       const result = {};
       for (const [name, family] of Object.entries(families)) {
         const canvas = document.createElement('canvas');
         canvas.width = 140;
         canvas.height = 72;
         const context = canvas.getContext('2d');
         context.fillStyle = '#fff';
         context.fillRect(0, 0, 140, 72);
         context.fillStyle = '#000';
         context.font = '48px ' + family;
         context.fillText(text, 0, 54);
         result[name] = canvas.toDataURL();
       }
       return result;`,
      { canvas: canvasFontFamily, sansSC: '"Noto Sans CJK SC"', sansJP: '"Noto Sans CJK JP"' },
      SAMPLE,
    );
    expect(drawn.sansSC).not.toBe(drawn.sansJP);
    expect(drawn.canvas).toBe(drawn.sansSC);
  });
});
