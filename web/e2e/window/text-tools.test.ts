// The text tools in the real window, where the engine's own fields decide what a view is handed.
import { execFile } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { By, Key, type WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { clickText } from '../harness/actions';
import { ownClipboard } from '../harness/clipboard';
import { launchForSuite } from '../harness/suite';
import { launchTollen, type TollenApp, waitFor, waitForPage, windowScreenshot } from '../harness/tollen';

const WAITING = '等待输入...';
const run = promisify(execFile);

/** Presses `keys` (xdotool's names, such as ctrl+v) as real key presses, the program's window focused. */
async function pressKeys(app: TollenApp, keys: string): Promise<void> {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid)]);
  const window = stdout.split('\n').find(Boolean);
  if (!window) throw new Error('the program shows no window');
  await run('xdotool', ['windowfocus', '--sync', window]);
  await run('xdotool', ['key', '--clearmodifiers', keys]);
}

async function showTool(driver: WebDriver, id: string, marker: string): Promise<void> {
  await waitForPage(driver);
  await driver.get(`tollen://localhost/index.html?tool=${id}`);
  await waitFor(
    async () => (await driver.findElements(By.xpath(`//*[normalize-space()="${marker}"]`))).length > 0,
    `the tool ${id}`,
  );
}

describe('the text tools in the real window', () => {
  let app: TollenApp;

  beforeAll(async () => {
    app = await launchTollen();
  });

  afterAll(async () => {
    await app?.stop();
  });

  it('capital numerals wait, without a copy button, until the typed amount is a whole number', async () => {
    const { driver } = app;
    await showTool(driver, 'num-convert', '数字/金额转大写');
    const field = driver.findElement(By.css('input[placeholder="例如: 1234.56"]'));
    const shown = async () => {
      const box = driver.findElement(By.css('[data-testid="amount-result"]'));
      const copyButtons = await box.findElements(By.css('button[title="复制结果"]'));
      return `${await box.findElement(By.css('p')).getText()}|${copyButtons.length}`;
    };
    const expectShown = async (expected: string, what: string) => {
      await waitFor(async () => (await shown()) === expected, `${what}: ${expected}`).catch(async (error) => {
        throw new Error(`${String(error)} (shown: ${await shown()})`);
      });
    };

    // Each step is one real key press; the field keeps showing exactly what was typed.
    const steps: [string, string, string][] = [
      ['1', '1', '壹元整|1'],
      ['.', '1.', `${WAITING}|0`],
      ['5', '1.5', '壹元伍角|1'],
    ];
    const clear = async () => {
      await field.sendKeys(Key.chord(Key.CONTROL, 'a'), Key.BACK_SPACE);
      await expectShown(`${WAITING}|0`, 'an emptied field');
    };
    const typeSteps = async (keySteps: [string, string, string][]) => {
      for (const [key, fieldText, expected] of keySteps) {
        await field.sendKeys(key);
        // The key has reached the field and a frame has been drawn since, so a waiting text that was
        // already showing is the view's answer to this key, not the one before it.
        await waitFor(async () => (await field.getAttribute('value')) === fieldText, `the field to hold ${fieldText}`);
        await driver.executeAsyncScript(
          'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(done));',
        );
        await expectShown(expected, `after typing ${JSON.stringify(fieldText)}`);
      }
    };

    await typeSteps(steps);
    await clear();
    await typeSteps([
      ['+', '+', `${WAITING}|0`],
      ['1', '+1', `${WAITING}|0`],
    ]);
    await clear();
    await typeSteps([
      ['1', '1', '壹元整|1'],
      [' ', '1 ', `${WAITING}|0`],
      [Key.BACK_SPACE, '1', '壹元整|1'],
    ]);
    await clear();
    await typeSteps([
      ['-', '-', `${WAITING}|0`],
      ['5', '-5', '欠伍元整|1'],
      ['e', '-5e', `${WAITING}|0`],
      ['2', '-5e2', '欠伍佰元整|1'],
    ]);
  });

  it('text to pinyin shows the whole result of a long text once it has been put in', async () => {
    const { driver } = app;
    await showTool(driver, 'text-pinyin', '汉字转拼音');
    // 120,002 code units without a two-character word, so every reading is fixed: 好 hǎo, 中 zhōng.
    await driver.executeScript(`
      const area = document.querySelector('textarea');
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(area, '好，'.repeat(60000) + '中');
      area.dispatchEvent(new Event('input', { bubbles: true }));`);
    const expected = 'h\u01ceo \uff0c '.repeat(60_000) + 'zh\u014dng';
    const shown = () =>
      driver.executeScript<[string, number]>(
        'const result = document.querySelector(\'[data-testid="pinyin-result"]\'); return [result.textContent, result.children.length];',
      );
    const [text, blocks] = await waitFor(async () => {
      const seen = await shown();
      return seen[0].length >= expected.length ? seen : undefined;
    }, 'the result of the long text');
    expect(text === expected).toBe(true);
    expect(blocks).toBeGreaterThan(1);
  });

  it('text to pinyin says that it is working while a large paste goes in and is converted', async () => {
    const { driver } = app;
    await showTool(driver, 'text-pinyin', '汉字转拼音');
    // 120,000 code units offered with Windows line ends; no two-character word, so every reading is fixed.
    const lines = 40_000;
    const owner = await ownClipboard('好，\r\n'.repeat(lines));
    try {
      // Each frame from here on notes, before it is drawn, whether the status shows and how much text the
      // field holds.
      await driver.executeScript(`
        window.__frames = [];
        const note = () => {
          window.__frames.push([!!document.querySelector('[role="status"]'), document.querySelector('textarea').value.length]);
          if (!window.__stopFrames) requestAnimationFrame(note);
        };
        requestAnimationFrame(note);
        document.querySelector('textarea').focus();`);
      await pressKeys(app, 'ctrl+v');
      const expectedText = '好，\n'.repeat(lines);
      const expectedResult = Array<string>(lines).fill('h\u01ceo \uff0c \n').join(' ');
      await waitFor(
        () =>
          driver.executeScript<boolean>(
            `return document.querySelector('[data-testid="pinyin-result"]').textContent.length === arguments[0] &&
               !document.querySelector('[role="status"]');`,
            expectedResult.length,
          ),
        'the pasted text converted',
        60_000,
      );
      const [field, caretShown, result, frames] = await driver.executeScript<[string, boolean, string, [boolean, number][]]>(`
        window.__stopFrames = true;
        const area = document.querySelector('textarea');
        // Scrolled to within a line and the space inside the field of its end.
        const hiddenBelow = area.scrollHeight - area.scrollTop - area.clientHeight;
        return [area.value, area.selectionStart === area.value.length && hiddenBelow < 40,
          document.querySelector('[data-testid="pinyin-result"]').textContent, window.__frames];`);
      expect(field === expectedText).toBe(true);
      // The field shows its end, where the caret now stands, as after the engine's own paste.
      expect(caretShown).toBe(true);
      expect(result === expectedResult).toBe(true);
      // The status was drawn while the field was still empty, and stayed until the result was shown.
      const firstWithText = frames.findIndex(([, length]) => length > 0);
      expect(frames.slice(0, firstWithText).some(([status]) => status)).toBe(true);
      expect(frames[firstWithText]).toEqual([true, expectedText.length]);
    } finally {
      owner.kill();
    }
  });
});

describe('the text tools at the window sizes', () => {
  const program = launchForSuite();
  const paragraph = '春天来了，公园里的花都开了，孩子们在草地上快乐地奔跑。我们今天在银行门口看到一只小猫，它很可爱。';

  interface LayoutCase {
    id: string;
    marker: string;
    /** Puts a typical input in, as a user does. */
    use: (driver: WebDriver) => Promise<void>;
    /** Function bodies run in the page: the input's box and the result's box (null while there is none). */
    input: string;
    result: string;
  }

  const typeIntoField = async (driver: WebDriver, css: string, text: string) => {
    const field = await waitFor(async () => (await driver.findElements(By.css(css)))[0], css);
    await field.sendKeys(text);
  };

  const cases: LayoutCase[] = [
    {
      id: 'clipboard-tool',
      marker: '临时保存文本，本地持久化存储',
      use: async (driver) => {
        await typeIntoField(driver, 'main textarea', '会议室 3 楼，周五下午两点');
        await clickText(driver, 'button', '保存记录');
        await typeIntoField(driver, 'main textarea', '快递单号 SF1234567890');
      },
      input: `return document.querySelector('main textarea');`,
      // The newest record, which the save has just put at the top of the list.
      result: `return [...document.querySelectorAll('main p')].find((p) => p.textContent === '会议室 3 楼，周五下午两点')?.parentElement ?? null;`,
    },
    {
      id: 'num-convert',
      marker: '数字/金额转大写',
      use: (driver) => typeIntoField(driver, 'input[placeholder="例如: 1234.56"]', '1234.56'),
      input: `return document.querySelector('input[placeholder="例如: 1234.56"]');`,
      result: `return document.querySelector('[data-testid="amount-result"]');`,
    },
    {
      id: 'text-pinyin',
      marker: '汉字转拼音',
      use: (driver) => typeIntoField(driver, 'main textarea', paragraph),
      input: `return document.querySelector('main textarea');`,
      result: `return document.querySelector('[data-testid="pinyin-result"]');`,
    },
    {
      id: 'pinyin-to-text',
      marker: '拼音查字',
      use: (driver) => typeIntoField(driver, 'main input', 'hao'),
      input: `return document.querySelector('main input');`,
      result: `return document.querySelector('[data-testid="lookup-result"]');`,
    },
    {
      id: 'text-case',
      marker: '字母大小写转换',
      use: async (driver) => {
        await typeIntoField(driver, 'main textarea', 'hello world. this is the letter case tool.');
        await clickText(driver, 'button', '首字母大写');
      },
      input: `return document.querySelectorAll('main textarea')[0];`,
      result: `return document.querySelectorAll('main textarea')[1];`,
    },
    {
      id: 'word-count',
      marker: '字数统计',
      use: (driver) => typeIntoField(driver, 'main textarea', paragraph),
      input: `return document.querySelector('main textarea');`,
      // The figures.
      result: `return [...document.querySelectorAll('main h3')].find((h) => h.textContent === '统计详情')?.parentElement ?? null;`,
    },
  ];

  /**
   * Where the input's box and the result's box stand once the tool area is scrolled back to its top: a
   * text naming each box that is not wholly inside the tool area's visible part, or nothing.
   */
  const boxesOutside = (driver: WebDriver, layout: LayoutCase) =>
    driver.executeScript<string[]>(
      `const [inputOf, resultOf] = [new Function(arguments[0]), new Function(arguments[1])];
       const area = document.querySelector('main');
       area.scrollTop = 0;
       area.scrollLeft = 0;
       const seen = area.getBoundingClientRect();
       const bottom = Math.min(seen.bottom, innerHeight);
       const right = Math.min(seen.right, innerWidth);
       const problems = [];
       for (const [name, element] of [['input', inputOf()], ['result', resultOf()]]) {
         if (!element) { problems.push(name + ' missing'); continue; }
         const box = element.getBoundingClientRect();
         const inside = box.height > 0 && box.top >= seen.top && box.left >= seen.left && box.bottom <= bottom && box.right <= right;
         if (!inside) problems.push(name + ' at ' + [box.left, box.top, box.right, box.bottom].map(Math.round).join(',') + ' outside ' + [seen.left, seen.top, right, bottom].map(Math.round).join(','));
       }
       return problems;`,
      layout.input,
      layout.result,
    );

  it.each([
    [800, 600],
    [1280, 800],
  ])('at %i × %i each tool shows its input and its result without scrolling', async (width, height) => {
    const { driver } = program.app;
    await driver.manage().window().setRect({ width, height });
    await waitFor(
      () => driver.executeScript<boolean>(`return innerWidth === ${width} && innerHeight === ${height};`),
      `the window at ${width} × ${height}`,
    );
    const screenshots = process.env.TOLLEN_LAYOUT_SCREENSHOTS;
    if (screenshots) mkdirSync(screenshots, { recursive: true });
    const problems: Record<string, string[]> = {};
    for (const layout of cases) {
      await showTool(driver, layout.id, layout.marker);
      await layout.use(driver);
      // Judged once the boxes are in place, or after the deadline with what they show then.
      let last: string[] = [];
      await waitFor(async () => (last = await boxesOutside(driver, layout)).length === 0, layout.id, 5_000).catch(() => undefined);
      if (last.length > 0) problems[layout.id] = last;
      if (screenshots) writeFileSync(join(screenshots, `${layout.id}-${width}x${height}.png`), await windowScreenshot(program.app), 'base64');
    }
    expect(problems).toEqual({});
  });
});
