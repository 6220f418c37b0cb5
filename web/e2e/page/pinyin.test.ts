// The two pinyin tools' main paths on the production build in headless Chromium, and where the pinyin
// library's reading tables travel: in a module of their own, which neither the start, nor the other
// tools, nor the text-to-pinyin tool's view wait for; that view converts once they have come.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { distFolder, keepScreenshot, openPage, usePageTestSession } from './serve';

const session = usePageTestSession({ beforeAll, afterAll }, { clipboard: true });


/** A word-dictionary entry of the pinyin library, found only where its tables are bundled. */
const LIBRARY_MARKER = 'zh\u00e8 ge';

const scriptsServedSince = (start: number) =>
  session.site.requests.slice(start).filter((path) => path.endsWith('.js'));
const holdsLibrary = (path: string) => readFileSync(join(distFolder(), path), 'utf8').includes(LIBRARY_MARKER);

describe('text to pinyin', () => {
  it('keeps the pinyin library out of the start and of every view: only the conversion waits for it', async () => {
    const start = session.site.requests.length;
    const page = await session.chromium.context.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route('**/assets/*.js', async (route) => {
      if (holdsLibrary(new URL(route.request().url()).pathname)) await held;
      await route.continue();
    });
    await page.goto(session.site.origin + '/');
    // The overview is drawn and the other pinyin tool works while the library is still held back.
    await page.waitForFunction(() => performance.getEntriesByName('tollen:first-view-drawn').length > 0);
    await page.locator('aside').getByRole('button', { name: '拼音查字' }).click();
    await page.getByPlaceholder('例如: hao, ni, zhong...').fill('hao');
    await page.getByText('查询结果 (hao)').waitFor();
    expect(scriptsServedSince(start).filter(holdsLibrary)).toEqual([]);

    // Its own view is drawn and takes text, saying that it is working, until the library has come.
    await page.locator('aside').getByRole('button', { name: '文字拼音' }).click();
    await page.getByPlaceholder('请输入中文汉字...').fill('银行');
    await page.getByRole('status').getByText('处理中...').waitFor();
    expect(await page.getByTestId('pinyin-result').textContent()).toBe('等待输入...');
    release();
    await expect.poll(() => page.getByTestId('pinyin-result').textContent()).toBe('y\u00edn h\u00e1ng');
    expect(await page.getByRole('status').count()).toBe(0);
    expect(scriptsServedSince(start).filter(holdsLibrary)).toHaveLength(1);
    await page.close();
  });

  it('converts as the user types and picks options, and copies the result', async () => {
    const page = await openPage(session.chromium.context, session.site, '/?tool=text-pinyin');
    const input = page.getByPlaceholder('请输入中文汉字...');
    const result = page.getByTestId('pinyin-result');
    const copyButton = page.getByTitle('复制结果');
    await input.waitFor();
    await expect.poll(() => result.textContent()).toBe('等待输入...');
    expect(await copyButton.isDisabled()).toBe(true);

    await input.pressSequentially('银行');
    await expect.poll(() => result.textContent()).toBe('y\u00edn h\u00e1ng');
    await input.fill('你好，world 123\n中国');
    await expect.poll(() => result.textContent()).toBe('n\u01d0 h\u01ceo \uff0c w o r l d   1 2 3 \n zh\u014dng gu\u00f3');
    await page.getByRole('button', { name: '数字声调 (han4)' }).click();
    await page.getByRole('button', { name: '紧凑无缝' }).click();
    await expect.poll(() => result.textContent()).toBe('ni3hao3\uff0cworld 123\nzhong1guo2');
    await keepScreenshot(page, 'text-pinyin', { fullPage: true });

    await copyButton.click();
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toBe('ni3hao3\uff0cworld 123\nzhong1guo2');
    await expect.poll(() => copyButton.locator('svg.lucide-check').count()).toBe(1);
    await expect.poll(() => copyButton.locator('svg.lucide-copy').count(), { timeout: 5000 }).toBe(1);

    await page.getByRole('button', { name: '清空输入' }).click();
    await expect.poll(() => result.textContent()).toBe('等待输入...');
    expect(await copyButton.isDisabled()).toBe(true);
    await page.close();
  });
});

describe('pinyin to characters', () => {
  it('shows the characters of a typed syllable, and a message for anything else', async () => {
    const page = await openPage(session.chromium.context, session.site, '/?tool=pinyin-to-text');
    const field = page.getByPlaceholder('例如: hao, ni, zhong...');
    await field.waitFor();
    await page.getByText('等待输入...').waitFor();

    await field.pressSequentially('Long');
    await page.getByText('查询结果 (Long)').waitFor();
    expect(await page.getByText('查询结果 (Long)').innerText()).toBe('查询结果 (LONG)');
    const tiles = page.locator('div[title]').filter({ hasText: /^[\u4e00-\u9fa5]$/ });
    await expect.poll(() => tiles.allTextContents()).toEqual(['龙', '隆', '笼', '弄', '聋', '胧']);
    await keepScreenshot(page, 'pinyin-to-text', { fullPage: true });

    await field.fill("xi'an");
    await expect.poll(() => tiles.count()).toBe(21);
    await field.fill('zh');
    await page.getByText('未找到对应汉字，请尝试输入单个拼音（如: "long"）').waitFor();
    expect(await tiles.count()).toBe(0);
    await field.fill('');
    await page.getByText('等待输入...').waitFor();
    await page.close();
  });
});
