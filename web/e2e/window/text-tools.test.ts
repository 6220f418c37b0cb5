// The text tools in the real window, where the engine's own fields decide what a view is handed.
import { By, Key, type WebDriver } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchTollen, type TollenApp, waitFor, waitForPage } from '../harness/tollen';

const WAITING = '等待输入...';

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
});
