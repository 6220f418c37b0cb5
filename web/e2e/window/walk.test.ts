// One walk through every tool of the catalogue in the real window, as a user goes: each tool opened from
// its sidebar entry at the window's start size, its main path used once (a result shown, a copy on the X
// clipboard, a file saved through the GTK save dialog or downloaded into Downloads), a screenshot of the
// window kept at the start size and at a larger one, and not one error, unhandled rejection or console
// error in the page. One program start for the whole walk; the quote and QR-code services are stand-ins
// on 127.0.0.1.
//
// The screenshots go to TOLLEN_WALK_SCREENSHOTS/<tool id>-<width>x<height>.png (800x600 and 1280x800)
// when that folder is named (ctest names one in the build tree).
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, type WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { groupTools, toolCatalogue } from '../../shell/catalogue';
import { blessingTexts } from '../../tools/generators/BlessingGenerator/BlessingGenerator.content';
import { jokeList } from '../../tools/generators/RandomJoke/RandomJoke.content';
import { chooseOption, clickText, clickWhenReady, openFromSidebar, pickFiles, typeInto } from '../harness/actions';
import { ownClipboard, readClipboard } from '../harness/clipboard';
import { formatOf, pictureSize, samplePng } from '../harness/imageFiles';
import { recordPageErrors, takePageErrors, useStandInServices } from '../harness/pageSetup';
import { STAND_IN_JPEG, startQrStandIn, type QrStandIn } from '../harness/qrStandIn';
import {
  answerDialog,
  isNotBlank,
  launchTollen,
  type TollenApp,
  waitFor,
  waitForDownload,
  waitForPage,
  windowScreenshot,
} from '../harness/tollen';
import { resizeWindow, WINDOW_SIZES } from '../harness/viewport';
import { startStandInQuoteService, type StandInQuoteService } from '../harness/quoteStandIn';

interface Walk {
  app: TollenApp;
  driver: WebDriver;
  qrService: QrStandIn;
  quoteService: StandInQuoteService;
}

/** The text content of the first element `selector` finds, or null. */
const textOf = (driver: WebDriver, selector: string) =>
  driver.executeScript<string | null>('return document.querySelector(arguments[0])?.textContent ?? null', selector);

/** The text contents of every element `selector` finds. */
const textsOf = (driver: WebDriver, selector: string) =>
  driver.executeScript<string[]>(
    'return Array.from(document.querySelectorAll(arguments[0]), (element) => element.textContent)',
    selector,
  );

const valueOf = (driver: WebDriver, selector: string) =>
  driver.executeScript<string | null>('return document.querySelector(arguments[0])?.value ?? null', selector);

/** Waits until the X clipboard holds `expected`, the copy the tool made. */
async function expectCopied(expected: string): Promise<void> {
  await waitFor(async () => (await readClipboard()) === expected, `the copy ${JSON.stringify(expected)}`).catch(
    async (error: unknown) => {
      throw new Error(`${String(error)} (the clipboard holds ${JSON.stringify(await readClipboard())})`);
    },
  );
}

/** Whether a picture file is there whole: its header states a size and a JPEG has its end marker. */
function isWholePicture(bytes: Buffer): boolean {
  try {
    pictureSize(bytes);
    return formatOf(bytes) !== 'jpeg' || bytes.subarray(-2).equals(Buffer.from([0xff, 0xd9]));
  } catch {
    return false;
  }
}

/**
 * Clicks `caption`, takes the name the GTK save dialog proposes with Return, and returns the bytes of
 * the one new file matching `name` in the folder the dialog opened in (the home), once written whole.
 */
async function saveThroughDialog(walk: Walk, caption: string, name: RegExp, whole = isWholePicture): Promise<Buffer> {
  const folder = walk.app.dirs.home;
  const before = new Set(readdirSync(folder));
  await clickText(walk.driver, 'button', caption);
  await answerDialog({ title: 'Save File', key: 'Return' });
  return waitFor(() => {
    // Only files of the tool's name count: the program may keep other files of its own in the home.
    const added = readdirSync(folder).filter((entry) => !before.has(entry) && name.test(entry));
    if (added.length !== 1) return undefined;
    const bytes = readFileSync(join(folder, added[0]));
    return whole(bytes) ? bytes : undefined;
  }, `one file named like ${name} saved in the home folder`);
}

const picture = (name: string, width: number, height: number) => ({ name, type: 'image/png', bytes: samplePng(width, height) });

/** Each tool's main path, used once. The tool's view has been opened from the sidebar. */
const mainPaths: Record<string, (walk: Walk) => Promise<void>> = {
  'blessing-gen': async ({ driver }) => {
    await clickText(driver, 'button', '节日庆典');
    const greeting = await waitFor(async () => {
      const shown = ((await textOf(driver, '[data-testid="blessing-text"]')) ?? '').replace(/^“ | ”$/g, '');
      return blessingTexts.newyear.includes(shown) ? shown : undefined;
    }, 'a festival greeting');
    await clickText(driver, 'button', '复制');
    await expectCopied(greeting);
  },

  'random-joke': async ({ driver }) => {
    const shown = () => textOf(driver, '[data-testid="joke-text"]');
    const first = await waitFor(shown, 'a joke');
    await clickText(driver, 'button', '再来一个');
    const next = await waitFor(async () => {
      const joke = await shown();
      return joke !== first ? joke : undefined;
    }, 'another joke');
    expect(jokeList).toContain(next);
    await clickText(driver, 'button', '复制');
    await expectCopied(next);
  },

  'daily-quote': async ({ driver, quoteService }) => {
    await waitFor(
      async () => (await textOf(driver, '[data-testid="quote-area"] p.font-serif')) === '默认的一句话。',
      'the quote from the stand-in service',
    );
    expect(quoteService.requests).toHaveLength(1);
    await clickText(driver, 'button', '复制');
    await expectCopied('默认的一句话。 —— ');
  },

  'random-nickname': async ({ driver }) => {
    const names = () => textsOf(driver, 'main li span');
    const first = await waitFor(async () => ((await names()).length === 10 ? names() : undefined), 'ten nicknames');
    await clickText(driver, 'button', '换一批');
    const next = await waitFor(async () => {
      const shown = await names();
      return shown.length === 10 && shown.join() !== first.join() ? shown : undefined;
    }, 'a new batch of nicknames');
    await clickWhenReady(driver, By.css('main li button'), 'the first nickname\'s copy button');
    await expectCopied(next[0]);
  },

  'img-watermark': async (walk) => {
    await pickFiles(walk.driver, [picture('photo.png', 500, 300)]);
    await waitFor(async () => (await walk.driver.findElements(By.css('img[alt="Preview"]'))).length > 0, 'the preview');
    await typeInto(walk.driver, By.css('input[placeholder="输入文字..."]'), ' 水印');
    await waitFor(async () => (await valueOf(walk.driver, 'input[placeholder="输入文字..."]')) === 'Tollen 水印', 'the text');
    const saved = await saveThroughDialog(walk, '下载处理后的图片', /^Vexa水印-\d{13}\.jpg$/);
    expect(formatOf(saved)).toBe('jpeg');
    expect(pictureSize(saved)).toEqual({ width: 500, height: 300 });
  },

  'img-collage': async (walk) => {
    await pickFiles(walk.driver, [picture('a.png', 120, 80), picture('b.png', 60, 100)]);
    await waitFor(
      () =>
        walk.driver.executeScript<boolean>(
          'const image = document.querySelector(\'img[alt="Collage Preview"]\'); return !!image && image.complete && image.naturalWidth > 0;',
        ),
      'the collage preview',
    );
    const saved = await saveThroughDialog(walk, '下载拼图', /^Vexa拼图_\d{13}\.jpg$/);
    expect(formatOf(saved)).toBe('jpeg');
  },

  'img-crop': async (walk) => {
    await pickFiles(walk.driver, [picture('wide.png', 900, 600)]);
    await waitFor(async () => (await textOf(walk.driver, '[data-testid="crop-size"]')) === '宽: 200高: 200', 'the crop box');
    const shown = await walk.driver.executeScript<number[]>(
      'const image = document.querySelector("img[alt=Source]"); return [image.offsetWidth, image.offsetHeight];',
    );
    const saved = await saveThroughDialog(walk, '下载结果', /^Vexa裁剪_\d{13}\.png$/);
    expect(formatOf(saved)).toBe('png');
    // The 200-pixel box on the picture shown scaled down, at the picture's own resolution, each way by
    // its own scale (the shown width and height are whole pixels, so the two scales may differ a little).
    expect(pictureSize(saved)).toEqual({ width: Math.floor((200 * 900) / shown[0]), height: Math.floor((200 * 600) / shown[1]) });
  },

  'img-compress': async ({ app, driver }) => {
    await pickFiles(driver, [picture('holiday.png', 40, 30)]);
    await clickText(driver, 'button', '下载图片');
    const [saved] = await waitForDownload(app, /^holiday_compressed\.jpg$/);
    expect(formatOf(saved)).toBe('jpeg');
    expect(pictureSize(saved)).toEqual({ width: 40, height: 30 });
  },

  'img-convert': async ({ app, driver }) => {
    await pickFiles(driver, [picture('sample.png', 40, 30)]);
    await chooseOption(driver, '#convert-target', 'image/webp');
    await clickText(driver, 'button', '开始转换');
    await clickText(driver, 'a', '下载 WEBP');
    const [saved] = await waitForDownload(app, /^converted_\d{13}\.webp$/);
    expect(formatOf(saved)).toBe('webp');
    expect(pictureSize(saved)).toEqual({ width: 40, height: 30 });
  },

  'id-photo': async (walk) => {
    await pickFiles(walk.driver, [picture('portrait.png', 600, 800)]);
    await waitFor(
      async () => (await walk.driver.findElements(By.css('img[alt="ID Photo Preview"]'))).length > 0,
      'the ID photo preview',
    );
    const saved = await saveThroughDialog(walk, '下载证件照', /^Vexa证件照_\d{13}\.jpg$/);
    expect(formatOf(saved)).toBe('jpeg');
    expect(pictureSize(saved)).toEqual({ width: 295, height: 413 });
  },

  'clipboard-tool': async ({ driver }) => {
    // Another program's text on the clipboard, read on the user's click and kept as a record.
    const text = `剪贴板 ${Date.now()}`;
    const owner = await ownClipboard(text);
    try {
      await clickText(driver, 'button', '读取剪贴板');
      await waitFor(async () => (await valueOf(driver, 'textarea')) === text, 'the clipboard text in the field');
    } finally {
      owner.kill('SIGTERM');
    }
    await clickText(driver, 'button', '保存记录');
    await waitFor(async () => (await textsOf(driver, 'li p')).join() === text, 'the saved record');
  },

  'num-convert': async ({ driver }) => {
    await typeInto(driver, By.css('input[placeholder="例如: 1234.56"]'), '1234.56');
    await waitFor(
      async () => (await textOf(driver, '[data-testid="amount-result"] p')) === '壹仟贰佰叁拾肆元伍角陆分',
      'the amount in capitals',
    );
    await clickWhenReady(driver, By.css('button[title="复制结果"]'), 'the copy button');
    await expectCopied('壹仟贰佰叁拾肆元伍角陆分');
  },

  'text-pinyin': async ({ driver }) => {
    await typeInto(driver, By.css('textarea[placeholder="请输入中文汉字..."]'), '银行');
    await waitFor(async () => (await textOf(driver, '[data-testid="pinyin-result"]')) === 'yín háng', 'the pinyin');
    await clickWhenReady(driver, By.css('button[title="复制结果"]'), 'the copy button');
    await expectCopied('yín háng');
  },

  'pinyin-to-text': async ({ driver }) => {
    await typeInto(driver, By.css('input[placeholder="例如: hao, ni, zhong..."]'), 'hao');
    await waitFor(async () => (await textOf(driver, 'main'))?.includes('好'), 'characters read hao');
  },

  'text-case': async ({ driver }) => {
    await typeInto(driver, By.css('textarea[placeholder="在此输入或粘贴需要转换的文本..."]'), 'hello tollen');
    await clickText(driver, 'button', '全部大写');
    await waitFor(
      async () => (await valueOf(driver, 'textarea[placeholder="转换后的结果将显示在这里..."]')) === 'HELLO TOLLEN',
      'the text in capitals',
    );
    await clickText(driver, 'button', '复制结果');
    await expectCopied('HELLO TOLLEN');
  },

  'word-count': async ({ driver }) => {
    const text = 'Hello 世界 123';
    await typeInto(driver, By.css('textarea[placeholder="在此输入或粘贴需要统计的文本..."]'), text);
    const figure = (label: string) =>
      driver.executeScript<string | undefined>(
        'return Array.from(document.querySelectorAll("div, span")).find((element) => element.textContent === arguments[0])?.nextElementSibling?.textContent',
        label,
      );
    await waitFor(async () => (await figure('总字符数')) === '12' && (await figure('中文字数')) === '2', 'the counts');
    await clickWhenReady(driver, By.css('main button[title="复制"]'), 'the copy button');
    await expectCopied(text);
  },

  'password-gen': async ({ driver }) => {
    const shown = () => textOf(driver, '[data-testid="password"]');
    const first = await waitFor(async () => ((await shown())?.length === 16 ? shown() : undefined), 'a password');
    await clickWhenReady(driver, By.css('button[title="重新生成"]'), 'the new-password button');
    const next = await waitFor(async () => {
      const password = await shown();
      return password?.length === 16 && password !== first ? password : undefined;
    }, 'a new password');
    await clickText(driver, 'button', '复制');
    await expectCopied(next);
  },

  'qrcode-gen': async (walk) => {
    await waitFor(
      () =>
        walk.driver.executeScript<boolean>(
          'const image = document.querySelector(\'img[alt="QR Code"]\'); return !!image && image.complete && image.naturalWidth > 0;',
        ),
      'the QR code from the stand-in service',
    );
    expect(walk.qrService.requests.length).toBeGreaterThan(0);
    const saved = await saveThroughDialog(walk, '下载二维码', /^Vexa二维码_\d{13}\.jpg$/, (bytes) =>
      bytes.equals(STAND_IN_JPEG),
    );
    expect(saved.equals(STAND_IN_JPEG)).toBe(true);
  },

  'random-num': async ({ driver }) => {
    await clickText(driver, 'button', '开始生成');
    const [drawn] = await waitFor(async () => {
      const numbers = await textsOf(driver, 'li div.flex-wrap > span');
      return numbers.length === 1 ? numbers : undefined;
    }, 'one drawn number');
    expect(Number(drawn)).toBeGreaterThanOrEqual(1);
    expect(Number(drawn)).toBeLessThanOrEqual(100);
    await clickWhenReady(driver, By.css('li button[title="复制"]'), 'the record\'s copy button');
    await expectCopied(drawn);
  },

  'lottery-tool': async ({ driver }) => {
    await clickWhenReady(driver, By.xpath('//button[.//span[text()="立即随机"]]'), 'the draw button');
    const balls = await waitFor(async () => {
      const shown = await textsOf(driver, 'li:first-child span.rounded-full');
      return shown.length > 0 ? shown.map(Number) : undefined;
    }, 'a drawn ticket');
    await clickWhenReady(driver, By.css('li button[title="复制"]'), 'the ticket\'s copy button');
    const copied = await waitFor(async () => {
      const text = await readClipboard();
      return /^\[.+\] .+:[\d ]+ .+:[\d ]+$/.test(text) ? text : undefined;
    }, 'the ticket on the clipboard');
    expect(copied.replace(/^\[.+?\]/, '').match(/\d+/g)?.map(Number)).toEqual(balls);
  },
};

/**
 * The window as the X server shows it once it has the given size and has drawn a frame at it, with the
 * content area at its top (what the tool shows without scrolling), as a base64 PNG: a capture taken while
 * the window still had its earlier size is taken again.
 */
async function screenshotAt(walk: Walk, size: { width: number; height: number }): Promise<string> {
  await resizeWindow(walk.app, size.width, size.height);
  return waitFor(async () => {
    await walk.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       document.querySelector('main').scrollTo(0, 0);
       requestAnimationFrame(() => requestAnimationFrame(done));`,
    );
    const shot = await windowScreenshot(walk.app);
    const { width, height } = pictureSize(Buffer.from(shot, 'base64'));
    return width === size.width && height === size.height ? shot : undefined;
  }, `a capture of the window at ${size.width} × ${size.height}`);
}

/** The tools in the order the sidebar shows them. */
const sidebarOrder = groupTools(toolCatalogue).flatMap(({ tools }) => tools);

describe('a walk through every tool in the real window', () => {
  const walk = {} as Walk;
  const screenshots = process.env.TOLLEN_WALK_SCREENSHOTS;

  beforeAll(async () => {
    walk.qrService = await startQrStandIn();
    walk.quoteService = await startStandInQuoteService('tollen://localhost');
    walk.app = await launchTollen();
    walk.driver = walk.app.driver;
    await waitForPage(walk.driver);
    // From here on the walk stays in this one loaded page: the stand-ins and the recorder are its globals.
    await useStandInServices(walk.driver, { quote: walk.quoteService.address, qrImage: walk.qrService.origin });
    await recordPageErrors(walk.driver);
    if (screenshots) {
      mkdirSync(screenshots, { recursive: true });
      // Only this walk's pictures: none left from an earlier run that got less far.
      for (const file of readdirSync(screenshots)) if (file.endsWith('.png')) rmSync(join(screenshots, file));
    }
  });

  afterAll(async () => {
    await walk.app?.stop();
    await walk.qrService?.close();
    await walk.quoteService?.close();
  });

  it('has a main path for every tool of the catalogue', () => {
    expect(Object.keys(mainPaths).sort()).toEqual(toolCatalogue.map(({ id }) => id).sort());
  });

  it.each(sidebarOrder.map(({ id, name }) => [id, name]))(
    '%s (%s): opened from the sidebar, used once, with no error in the page',
    async (id, name) => {
      const { driver } = walk;
      await openFromSidebar(driver, name);
      await waitFor(async () => (await driver.executeScript<string>('return location.search')) === `?tool=${id}`, `?tool=${id}`);
      let failure: unknown;
      try {
        await mainPaths[id](walk);
      } catch (error) {
        failure = error;
      }
      // The tool as it was left, at the start size and then at the larger size.
      const shots: string[] = [];
      for (const size of WINDOW_SIZES) {
        const shot = await screenshotAt(walk, size);
        shots.push(shot);
        if (screenshots) writeFileSync(join(screenshots, `${id}-${size.width}x${size.height}.png`), shot, 'base64');
      }
      // The next tool starts at the start size.
      await resizeWindow(walk.app, WINDOW_SIZES[0].width, WINDOW_SIZES[0].height);
      const errors = await takePageErrors(driver);
      if (failure) throw errors.length > 0 ? new Error(`${String(failure)}\nerrors in the page:\n${errors.join('\n')}`) : failure;
      expect(errors).toEqual([]);
      for (const shot of shots) expect(isNotBlank(shot)).toBe(true);
    },
  );
});
