// The tool shell on the production build in headless Chromium: overview, navigation by URL and history,
// layouts either side of 768 px, titles and meta tags, the dialogs, stored folds and module loading.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { keepScreenshot, openPage, usePageTestSession } from './serve';

const session = usePageTestSession({ beforeAll, afterAll });


const GROUPS = ['智能助手', '图片处理', '文字工具', '实用工具'];
const search = (page: Page) => new URL(page.url()).search;
const wideHeading = (page: Page) => page.locator('h1').first();
const sidebarEntry = (page: Page, name: string) => page.locator('aside').getByRole('button', { name, exact: true });
const activeEntries = (page: Page) => page.locator('aside [aria-current="page"]').allTextContents();

describe('overview and navigation', () => {
  it('shows the four groups in order with twenty cards', async () => {
    const page = await openPage(session.chromium.context, session.site, '/');
    const main = page.locator('main');
    expect(await main.locator('section h2').allTextContents()).toEqual(GROUPS);
    expect(await main.locator('section').evaluateAll((sections) => sections.map((s) => s.querySelectorAll('button').length - 1)))
      .toEqual([4, 6, 6, 4]);
    expect(await page.locator('aside nav > div > button > span').allTextContents()).toEqual(GROUPS);
    expect(await wideHeading(page).textContent()).toBe('工具概览');
    expect(await activeEntries(page)).toEqual(['首页概览']);
    await keepScreenshot(page, 'overview');
    await page.close();
  });

  it('opens the tool the URL names, keeping other parameters as the user moves', async () => {
    const page = await openPage(session.chromium.context, session.site, '/?lang=zh&tool=word-count');
    await expect.poll(() => wideHeading(page).textContent()).toBe('统计字符数');
    expect(await activeEntries(page)).toEqual(['统计字符数']);
    await sidebarEntry(page, '随机彩票').click();
    // The address follows the shown view: it changes once the tool's module is there and the tool shown.
    await expect.poll(() => search(page)).toBe('?lang=zh&tool=lottery-tool');
    await page.locator('aside').getByRole('button', { name: 'Tollen' }).click();
    expect(search(page)).toBe('?lang=zh');
    await expect.poll(() => wideHeading(page).textContent()).toBe('工具概览');
    await page.close();
  });

  it.each([['/?tool=Word-Count'], ['/?tool=%E4%BD%A0%E5%A5%BD'], ['/?tool=dashboardx']])(
    'shows the not-found page for %s and leads home from it',
    async (path) => {
      const page = await openPage(session.chromium.context, session.site, path);
      await page.getByText('页面未找到').waitFor();
      expect(await page.title()).toBe('页面未找到 - Tollen');
      expect(await activeEntries(page)).toEqual([]);
      expect(await page.locator('h1').count()).toBe(0);
      expect(page.url()).toBe(session.site.origin + path);
      await keepScreenshot(page, 'not-found');
      const before = await page.evaluate(() => history.length);
      await page.getByRole('button', { name: '返回首页' }).click();
      expect(search(page)).toBe('');
      expect(await page.evaluate(() => history.length)).toBe(before + 1);
      await page.close();
    },
  );

  it('follows the back and forward keys of the history', async () => {
    const page = await openPage(session.chromium.context, session.site, '/');
    await page.locator('main').getByRole('button', { name: /^随机数生成/ }).click();
    await expect.poll(() => wideHeading(page).textContent()).toBe('随机数生成');
    await sidebarEntry(page, '证件照').click();
    await expect.poll(() => wideHeading(page).textContent()).toBe('证件照');

    await page.goBack();
    await expect.poll(() => wideHeading(page).textContent()).toBe('随机数生成');
    expect(search(page)).toBe('?tool=random-num');
    await page.goBack();
    await expect.poll(() => wideHeading(page).textContent()).toBe('工具概览');
    await page.goForward();
    await expect.poll(() => wideHeading(page).textContent()).toBe('随机数生成');
    expect(await activeEntries(page)).toEqual(['随机数生成']);
    await page.close();
  });

  it('fetches each tool module once in idle time after the overview is drawn, then opens tools at once', async () => {
    const before = session.site.requests.length;
    const page = await openPage(session.chromium.context, session.site, '/');
    await page.waitForFunction(() => performance.getEntriesByName('tollen:tools-preloaded').length > 0);
    const drawn = await page.evaluate(() => performance.getEntriesByName('tollen:first-view-drawn').length);
    expect(drawn).toBe(1);
    const served = session.site.requests.slice(before);
    for (const module of ['PasswordGenerator', 'TextPinyin', 'ImageCropper', 'BlessingGenerator', 'LotteryTool']) {
      expect(served.filter((path) => path.startsWith(`/assets/${module}-`)), module).toHaveLength(1);
    }
    // A shared icon module comes with the tools that draw it, hinted by the first of them.
    expect(served.some((path) => /^\/assets\/copy-[\w-]+\.js$/.test(path))).toBe(true);
    expect(await page.locator('link[rel="modulepreload"][href*="/copy-"]').count()).toBeGreaterThan(0);

    // Record whether the loading view shows up at any moment, however short.
    await page.evaluate(() => {
      const seen = window as unknown as { loadingShown: boolean };
      seen.loadingShown = false;
      new MutationObserver(() => {
        if (document.body.textContent?.includes('加载工具模块...')) seen.loadingShown = true;
      }).observe(document.body, { childList: true, subtree: true, characterData: true });
    });
    await sidebarEntry(page, '密码生成').click();
    await expect.poll(() => wideHeading(page).textContent()).toBe('密码生成');
    await sidebarEntry(page, '统计字符数').click();
    await expect.poll(() => wideHeading(page).textContent()).toBe('统计字符数');
    expect(await page.evaluate(() => (window as unknown as { loadingShown: boolean }).loadingShown)).toBe(false);
    expect(session.site.requests.slice(before).filter((path) => path.startsWith('/assets/PasswordGenerator-'))).toHaveLength(1);
    await page.close();
  });

  it('shows the loading view for a tool whose module is still loading, and the tool once it arrives', async () => {
    const page = await session.chromium.context.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    let release: () => void = () => undefined;
    const held = new Promise<void>((resolve) => (release = resolve));
    await page.route('**/assets/PasswordGenerator-*.js', async (route) => {
      await held;
      await route.continue();
    });
    const before = session.site.requests.length;
    await page.goto(session.site.origin + '/');
    await sidebarEntry(page, '密码生成').click();
    await page.getByText('加载工具模块...').waitFor();
    release();
    await page.getByText('加载工具模块...').waitFor({ state: 'detached' });
    await expect.poll(() => wideHeading(page).textContent()).toBe('密码生成');
    expect(session.site.requests.slice(before).filter((path) => path.startsWith('/assets/PasswordGenerator-'))).toHaveLength(1);
    await page.close();
  });
});

describe('layouts', () => {
  it.each([
    [767, 'narrow'],
    [768, 'wide'],
  ])('at %i px the %s layout applies', async (width, layout) => {
    const page = await openPage(session.chromium.context, session.site, '/', { width, height: 700 });
    const aside = page.locator('aside');
    const menu = page.getByRole('button', { name: '打开菜单' });
    if (layout === 'narrow') {
      expect(await menu.isVisible()).toBe(true);
      expect(await wideHeading(page).isVisible()).toBe(false);
      await expect.poll(async () => (await aside.boundingBox())!.x).toBeLessThan(-200);
      await menu.click();
      await expect.poll(async () => (await aside.boundingBox())!.x).toBe(0);
      await keepScreenshot(page, 'narrow-overlay');
      await page.mouse.click(width - 20, 400);
      await expect.poll(async () => (await aside.boundingBox())!.x).toBeLessThan(-200);
      expect(search(page)).toBe('');
    } else {
      expect(await menu.isVisible()).toBe(false);
      expect(await wideHeading(page).isVisible()).toBe(true);
      const box = (await aside.boundingBox())!;
      expect([box.x, box.width]).toEqual([0, 256]);
      await page.getByTitle('收起侧边栏').click();
      await expect.poll(async () => (await aside.boundingBox())!.width).toBe(80);
      expect(await sidebarEntry(page, '祝福语').getAttribute('title')).toBe('祝福语');
      await page.getByTitle('展开侧边栏').click();
      await expect.poll(async () => (await aside.boundingBox())!.width).toBe(256);
    }
    await page.close();
  });

  it('selects no shown text by dragging, but text fields stay selectable', async () => {
    const page = await openPage(session.chromium.context, session.site, '/?tool=word-count');
    const intro = page.locator('h1').first();
    const box = (await intro.boundingBox())!;
    await page.mouse.move(box.x, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width, box.y + box.height / 2);
    await page.mouse.up();
    expect(await page.evaluate(() => window.getSelection()!.toString())).toBe('');
    const field = page.locator('textarea').first();
    await field.fill('abc');
    await field.selectText();
    expect(await field.evaluate((t: HTMLTextAreaElement) => t.value.slice(t.selectionStart, t.selectionEnd))).toBe('abc');
    await page.close();
  });
});

describe('titles and meta tags', () => {
  it('follows the shown view and never duplicates the tags', async () => {
    const page = await openPage(session.chromium.context, session.site, '/');
    const tags = () =>
      page.evaluate(() => ({
        description: [...document.querySelectorAll('meta[name="description"]')].map((m) => m.getAttribute('content')),
        keywords: [...document.querySelectorAll('meta[name="keywords"]')].map((m) => m.getAttribute('content')),
      }));
    await expect.poll(() => page.title()).toMatch(/^Tollen - 您的全能工具箱 \| \S+$/);
    expect((await tags()).keywords).toEqual(['工具箱,Tollen,免费工具,图片处理,视频转换,PDF工具,站长工具,开发者工具']);

    for (const name of ['祝福语', '每日笑话', '图片水印', '图片拼图', '格式转换', '剪贴板', '数字大写', '密码生成', '随机彩票', '图片裁剪']) {
      await sidebarEntry(page, name).click();
    }
    await expect.poll(() => page.title()).toMatch(/^图片裁剪 - Tollen \| \S+$/);
    const meta = await tags();
    expect(meta.description).toHaveLength(1);
    expect(meta.description[0]).toMatch(/^自由裁剪图片尺寸，支持拖拽选框和调整大小。 Tollen为您提供免费的图片裁剪工具/);
    expect(meta.keywords).toEqual(['图片裁剪,裁图,照片剪裁,修改图片尺寸,证件照裁剪,图片大小调整']);
    await page.close();
  });
});

describe('dialogs', () => {
  it.each([
    ['隐私协议', '隐私保护承诺', '我已知晓，放心使用'],
    ['联系我们', '联系我们', '关闭'],
  ])('%s opens a dialog that only its own buttons close', async (opener, title, panelButton) => {
    const page = await openPage(session.chromium.context, session.site, '/');
    const dialog = page.getByRole('dialog', { name: title });
    for (const closer of ['关闭对话框', panelButton]) {
      await page.locator('aside').getByRole('button', { name: opener }).click();
      await dialog.waitFor();
      await page.mouse.click(8, 8);
      await page.keyboard.press('Escape');
      expect(await dialog.isVisible()).toBe(true);
      await dialog.getByRole('button', { name: closer, exact: true }).click();
      await dialog.waitFor({ state: 'detached' });
    }
    await page.close();
  });

  it('opens above everything from the narrow overlay, which closes', async () => {
    const page = await openPage(session.chromium.context, session.site, '/', { width: 600, height: 700 });
    await page.getByRole('button', { name: '打开菜单' }).click();
    await page.locator('aside').getByRole('button', { name: '隐私协议' }).click();
    const dialog = page.getByRole('dialog', { name: '隐私保护承诺' });
    await dialog.waitFor();
    await expect.poll(async () => (await page.locator('aside').boundingBox())!.x).toBeLessThan(-200);
    const button = dialog.getByRole('button', { name: '我已知晓，放心使用' });
    const box = (await button.boundingBox())!;
    const topmost = await page.evaluate(
      ([x, y]) => document.elementFromPoint(x, y)?.textContent,
      [box.x + box.width / 2, box.y + box.height / 2],
    );
    expect(topmost).toBe('我已知晓，放心使用');
    await page.close();
  });
});

describe('stored state', () => {
  it('finds folds and narrow mode again after a reload', async () => {
    const page = await openPage(session.chromium.context, session.site, '/');
    await page.evaluate(() => localStorage.clear());
    await page.reload();
    await page.locator('aside nav').getByRole('button', { name: '文字工具' }).click();
    await page.locator('main').getByRole('button', { name: '实用工具' }).click();
    await page.getByTitle('收起侧边栏').click();
    expect(await page.evaluate(() => ({ ...localStorage }))).toEqual({
      vexa_sidebar_collapsed: '["文字工具"]',
      vexa_dashboard_collapsed: '["实用工具"]',
      vexa_sidebar_is_collapsed: 'true',
    });
    await page.reload();
    await page.getByTitle('展开侧边栏').click();
    // A folded group stays in the page, inert and drawn with no height.
    const foldedHeight = (entry: ReturnType<Page['locator']>) =>
      entry.evaluate((element) => element.closest('[inert]')?.getBoundingClientRect().height ?? null);
    await expect.poll(() => foldedHeight(sidebarEntry(page, '剪贴板'))).toBe(0);
    await expect.poll(() => foldedHeight(page.locator('main').getByRole('button', { name: /^密码生成/ }))).toBe(0);
    expect(await foldedHeight(sidebarEntry(page, '祝福语'))).toBeNull();
    await page.evaluate(() => localStorage.clear());
    await page.close();
  });
});
