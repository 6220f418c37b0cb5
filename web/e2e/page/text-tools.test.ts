// The text tools on the production build in headless Chromium: the main paths of capital numerals,
// character statistics, letter case and the clipboard keeper with its stored list, and all six at the
// window sizes.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { keepScreenshot, openPage, usePageTestSession } from './serve';

const session = usePageTestSession({ beforeAll, afterAll }, { clipboard: true });


const readClipboard = (page: Page) => page.evaluate(() => navigator.clipboard.readText());
const writeClipboard = (page: Page, text: string) => page.evaluate((t) => navigator.clipboard.writeText(t), text);

// Waits inside the content area: the header names the tool before the tool's module has drawn its view.
async function openTool(id: string, marker: string): Promise<Page> {
  const page = await openPage(session.chromium.context, session.site, `/?tool=${id}`);
  await page.locator('main').getByText(marker, { exact: true }).first().waitFor();
  return page;
}

describe('capital numerals', () => {
  it('converts key by key as the number field reports, and copies the result', async () => {
    const page = await openTool('num-convert', '数字/金额转大写');
    const field = page.getByPlaceholder('例如: 1234.56');
    const result = page.getByTestId('amount-result').locator('p');
    const copyButton = page.getByTitle('复制结果');

    await field.press('1');
    await expect.poll(() => result.textContent()).toBe('壹元整');
    // Chromium's number field reports "1" while it shows a trailing point, so only the next key is checked.
    await field.pressSequentially('.5');
    await expect.poll(() => result.textContent()).toBe('壹元伍角');

    await field.fill('');
    await expect.poll(() => result.textContent()).toBe('等待输入...');
    await field.press('-');
    expect(await result.textContent()).toBe('等待输入...');
    expect(await copyButton.count()).toBe(0);
    await field.press('5');
    await expect.poll(() => result.textContent()).toBe('欠伍元整');
    await field.press('e');
    await expect.poll(() => result.textContent()).toBe('等待输入...');
    await field.press('2');
    await expect.poll(() => result.textContent()).toBe('欠伍佰元整');
    await field.fill('123456789.12');
    await expect.poll(() => result.textContent()).toBe('壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分');
    await keepScreenshot(page, 'num-convert', { fullPage: true });

    await copyButton.click();
    expect(await readClipboard(page)).toBe('壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分');
    await copyButton.locator('svg.lucide-check').waitFor();
    await copyButton.locator('svg.lucide-copy').waitFor({ timeout: 5000 });

    await field.fill('1000000000000');
    await expect.poll(() => result.textContent()).toBe('金额超出范围：整数部分须小于一万亿');
    await page.close();
  });
});

describe('character statistics', () => {
  const figures = (page: Page) =>
    page.evaluate(() => {
      const after = (label: string) =>
        Array.from(document.querySelectorAll('div, span')).find((element) => element.textContent === label)
          ?.nextElementSibling?.textContent;
      return ['总字符数', '不含空格', '中文字数', '英文单词', '数字个数', '行数', '有效段落:'].map(after).join('/');
    });

  it('counts live, takes Windows line ends as line feeds, copies and clears', async () => {
    const page = await openTool('word-count', '字数统计');
    const editor = page.getByPlaceholder('在此输入或粘贴需要统计的文本...');
    await expect.poll(() => figures(page)).toBe('0/0/0/0/0/0/0');

    await editor.click();
    await page.keyboard.insertText('Hello World!\n\u4f60\u597d\uff0c\u4e16\u754c\u3002\n\n123 abc');
    await expect.poll(() => figures(page)).toBe('28/23/4/3/1/4/3');
    await keepScreenshot(page, 'word-count', { fullPage: true });

    await page.getByTitle('复制').click();
    expect(await readClipboard(page)).toBe('Hello World!\n\u4f60\u597d\uff0c\u4e16\u754c\u3002\n\n123 abc');
    await page.getByTitle('清空').click();
    await expect.poll(() => figures(page)).toBe('0/0/0/0/0/0/0');
    expect(await page.getByTitle('复制').isDisabled()).toBe(true);

    await editor.click();
    await page.keyboard.insertText('a\r\nb');
    expect(await editor.inputValue()).toBe('a\nb');
    await expect.poll(() => figures(page)).toBe('3/2/0/2/0/2/2');
    await page.close();
  });
});

describe('letter case', () => {
  it.each([
    ['全部大写', 'stra\u00dfe \u03bf\u03b4\u03bf\u03c2', 'STRASSE \u039f\u0394\u039f\u03a3'],
    ['全部小写', '\u039f\u0394\u039f\u03a3 \u03a3\u039f\u03a6\u039f\u03a3 \u0130', '\u03bf\u03b4\u03bf\u03c2 \u03c3\u03bf\u03c6\u03bf\u03c2 i\u0307'],
    ['首字母大写', "don't e-mail \u4f60\u597dworld", "Don'T E-Mail \u4f60\u597dWorld"],
    ['句首大写', 'HELLO. WORLD\nnext', 'Hello. World\nnext'],
    ['反转大小写', '\u00df\u03a3 Ab', 'SS\u03c3 aB'],
  ])('%s converts on the press and the result can be copied', async (caption, input, expected) => {
    const page = await openTool('text-case', '字母大小写转换');
    await page.getByLabel('输入文本').fill(input);
    const result = page.getByPlaceholder('转换后的结果将显示在这里...');
    expect(await result.inputValue()).toBe('');
    await page.getByRole('button', { name: caption }).click();
    await expect.poll(() => result.inputValue()).toBe(expected);
    if (caption === '句首大写') await keepScreenshot(page, 'text-case', { fullPage: true });

    await page.getByRole('button', { name: '复制结果' }).click();
    await page.getByRole('button', { name: '已复制' }).waitFor();
    expect(await readClipboard(page)).toBe(expected);
    await page.close();
  });
});

describe('clipboard keeper', () => {
  it('reads the clipboard, saves, keeps the list across a reload and clears only on OK', async () => {
    const page = await openTool('clipboard-tool', '剪贴板');
    const field = page.getByPlaceholder('在此输入文本，或点击下方按钮粘贴...');
    const heading = page.getByRole('heading', { name: /历史记录/ });
    const cards = page.locator('li');
    await expect.poll(() => page.evaluate(() => localStorage.getItem('vexa_clipboard_history_v1'))).toBe('[]');

    await writeClipboard(page, '  first <b>text</b>\nline two');
    await page.getByRole('button', { name: '读取剪贴板' }).click();
    await expect.poll(() => field.inputValue()).toBe('  first <b>text</b>\nline two');
    await page.getByRole('button', { name: '保存记录' }).click();
    expect(await field.inputValue()).toBe('');
    await field.fill('second');
    await page.getByRole('button', { name: '保存记录' }).click();
    await expect.poll(() => heading.textContent()).toBe('历史记录 (2)');
    await keepScreenshot(page, 'clipboard-tool', { fullPage: true });

    const stored = await page.evaluate(() => localStorage.getItem('vexa_clipboard_history_v1'));
    expect(stored).toMatch(
      /^\[\{"id":(\d+),"text":"second","timestamp":\1\},\{"id":(\d+),"text":" {2}first <b>text<\/b>\\nline two","timestamp":\2\}\]$/,
    );

    await page.reload();
    await heading.waitFor();
    await expect.poll(() => heading.textContent()).toBe('历史记录 (2)');
    expect(await cards.locator('p').allTextContents()).toEqual(['second', '  first <b>text</b>\nline two']);
    expect(await cards.locator('b').count()).toBe(0);

    await cards.nth(1).getByTitle('复制').click();
    expect(await readClipboard(page)).toBe('  first <b>text</b>\nline two');
    await cards.nth(1).locator('svg.lucide-check').waitFor();

    page.once('dialog', (dialog) => void dialog.dismiss());
    await page.getByRole('button', { name: '清空全部' }).click();
    await expect.poll(() => heading.textContent()).toBe('历史记录 (2)');

    const questions: string[] = [];
    page.once('dialog', (dialog) => {
      questions.push(dialog.message());
      void dialog.accept();
    });
    await page.getByRole('button', { name: '清空全部' }).click();
    await expect.poll(() => heading.textContent()).toBe('历史记录 (0)');
    expect(questions).toEqual(['确定要清空所有记录吗？此操作不可恢复。']);
    expect(await page.evaluate(() => localStorage.getItem('vexa_clipboard_history_v1'))).toBe('[]');
    await page.getByText('暂无剪贴板记录').waitFor();
    await page.close();
  });
});

describe('the six text tools at the window sizes', () => {
  // Every button of the view is on top where it is drawn (nothing covers it), and every text field keeps a
  // usable width: at the window's start size the tool area beside the full sidebar is only 544 px wide.
  const crampedControls = (page: Page) =>
    page.evaluate(() => {
      const problems: string[] = [];
      for (const button of Array.from(document.querySelectorAll<HTMLElement>('main button'))) {
        button.scrollIntoView({ block: 'center', inline: 'center' });
        const box = button.getBoundingClientRect();
        const onTop = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
        if (box.width === 0 || !onTop || !button.contains(onTop)) problems.push(`covered: ${button.title || button.textContent}`);
      }
      for (const field of Array.from(document.querySelectorAll<HTMLElement>('main textarea, main input'))) {
        const width = field.getBoundingClientRect().width;
        if (width < 200) problems.push(`narrow field: ${field.getAttribute('placeholder')} (${Math.round(width)} px)`);
      }
      return problems;
    });

  const layoutSettled = (page: Page) =>
    page.evaluate(
      () =>
        new Promise<void>((resolve, reject) => {
          const signature = () =>
            Array.from(document.querySelectorAll('main button, main textarea, main input'))
              .map((element) => {
                const box = element.getBoundingClientRect();
                return `${box.x},${box.y},${box.width},${box.height}`;
              })
              .join(';');
          const deadline = performance.now() + 15_000;
          let last = '';
          let steadyFrames = 0;
          const check = () => {
            const now = signature();
            steadyFrames = now === last ? steadyFrames + 1 : 0;
            last = now;
            if (steadyFrames >= 20) resolve();
            else if (performance.now() > deadline) reject(new Error('the layout never settled'));
            else requestAnimationFrame(check);
          };
          requestAnimationFrame(check);
        }),
    );

  it.each([
    ['clipboard-tool', '剪贴板'],
    ['num-convert', '数字/金额转大写'],
    ['text-pinyin', '汉字转拼音'],
    ['pinyin-to-text', '拼音查字'],
    ['text-case', '字母大小写转换'],
    ['word-count', '字数统计'],
  ])('%s keeps its controls usable at 800 × 600, 1024 × 768 and 1280 × 800', async (id, marker) => {
    for (const viewport of [{ width: 800, height: 600 }, { width: 1024, height: 768 }, { width: 1280, height: 800 }]) {
      const page = await openPage(session.chromium.context, session.site, `/?tool=${id}`, viewport);
      await page.locator('main').getByText(marker, { exact: true }).first().waitFor();
      // The layout may still be settling (transitions, stored lists loading) when the heading shows: judge
      // it once it has stayed the same for a run of frames, so a passing moment cannot hide a fault.
      await layoutSettled(page);
      expect(await crampedControls(page), `${viewport.width} px`).toEqual([]);
      await page.close();
    }
  });
});
