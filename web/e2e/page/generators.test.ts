// Greetings, jokes and nicknames on the production build in headless Chromium at the window's start
// size: their main paths, the clipboard, and that nothing spills out of its box.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { blessingTexts } from '../../tools/generators/BlessingGenerator/BlessingGenerator.content';
import { jokeList } from '../../tools/generators/RandomJoke/RandomJoke.content';
import { keepScreenshot, openPage, usePageTestSession } from './serve';

const session = usePageTestSession({ beforeAll, afterAll }, { clipboard: true });
const START_SIZE = { width: 800, height: 600 };

const readClipboard = (page: Page) => page.evaluate(() => navigator.clipboard.readText());

/** Elements inside `main` whose content is wider than their box (text or icons cut or spilling). */
const overflowing = (page: Page) =>
  page.evaluate(() =>
    Array.from(document.querySelectorAll('main button, main li, main p'))
      .filter((element) => element.scrollWidth > element.clientWidth + 1)
      .map((element) => element.textContent),
  );

describe('content generators at 800 × 600', () => {
  it('greetings: an occasion draws from its list, and the copy holds only the greeting', async () => {
    const page = await openPage(session.chromium.context, session.site, '/?tool=blessing-gen', START_SIZE);
    const shown = page.getByTestId('blessing-text');
    await expect.poll(() => shown.textContent()).toBe('“ 祝你生日快乐，愿你每一天都充满阳光，笑容常在！ ”');
    await page.getByRole('button', { name: '节日庆典' }).click();
    expect(await page.getByRole('button', { name: '节日庆典' }).getAttribute('aria-pressed')).toBe('true');
    const text = ((await shown.textContent()) ?? '').replace(/^“ | ”$/g, '');
    expect(blessingTexts.newyear).toContain(text);
    await page.getByRole('button', { name: '复制' }).click();
    await page.getByRole('button', { name: '已复制' }).waitFor();
    expect(await readClipboard(page)).toBe(text);
    expect(await overflowing(page)).toEqual([]);
    await keepScreenshot(page, 'blessing-gen', { fullPage: true });
    await page.close();
  });

  it('jokes: never the same twice in a row, and the longest is shown whole', async () => {
    const page = await openPage(session.chromium.context, session.site, '/?tool=random-joke', START_SIZE);
    const shown = page.getByTestId('joke-text');
    await expect.poll(() => shown.textContent()).toBe(jokeList[0]);
    let previous = jokeList[0];
    for (let press = 0; press < 15; press += 1) {
      await page.getByRole('button', { name: '再来一个' }).click();
      const current = (await shown.textContent()) ?? '';
      expect(current).not.toBe(previous);
      expect(jokeList).toContain(current);
      previous = current;
    }
    // The page's random source is pinned so that the next draw lands on the longest joke. A draw never
    // repeats the shown joke, so a pinned draw from the longest joke itself would never end: move off it.
    const longest = jokeList.reduce((a, b) => ([...b].length > [...a].length ? b : a));
    if (previous === longest) {
      await page.getByRole('button', { name: '再来一个' }).click();
      await expect.poll(() => shown.textContent()).not.toBe(longest);
    }
    await page.evaluate((r) => {
      Math.random = () => r;
    }, (jokeList.indexOf(longest) + 0.5) / jokeList.length);
    await page.getByRole('button', { name: '再来一个' }).click();
    await expect.poll(() => shown.textContent()).toBe(longest);
    const panel = (await shown.locator('..').boundingBox())!;
    const text = (await shown.boundingBox())!;
    expect(text.y).toBeGreaterThanOrEqual(panel.y);
    expect(text.y + text.height).toBeLessThanOrEqual(panel.y + panel.height);
    expect(await overflowing(page)).toEqual([]);
    await keepScreenshot(page, 'random-joke', { fullPage: true });
    await page.close();
  });

  it('nicknames: ten at first, twenty with numbers after 换一批, each tile copies its own name', async () => {
    const page = await openPage(session.chromium.context, session.site, '/?tool=random-nickname', START_SIZE);
    const names = () => page.locator('main li span').allTextContents();
    await expect.poll(async () => (await names()).length).toBe(10);
    await page.getByRole('combobox').selectOption('20');
    await page.getByText('追加数字后缀').click();
    expect((await names()).length).toBe(10);
    await page.getByRole('button', { name: '换一批' }).click();
    await expect.poll(async () => (await names()).length).toBe(20);
    for (const name of await names()) expect(name).toMatch(/\D(0|[1-9]\d{0,2})$/u);

    const third = page.locator('main li').nth(2);
    await third.locator('button').click();
    await third.locator('svg.lucide-check').waitFor();
    expect(await readClipboard(page)).toBe((await names())[2]);
    expect(await overflowing(page)).toEqual([]);
    await keepScreenshot(page, 'random-nickname', { fullPage: true });
    await page.close();
  });
});
