// The four utilities on the production build in headless Chromium: passwords, random numbers and codes
// with their stored history, lottery picks, and the QR code drawn and downloaded from a stand-in image
// service on 127.0.0.1 that can answer, fail, hang or refuse.
import { readFileSync } from 'node:fs';
import type { Dialog, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { STAND_IN_JPEG, startQrStandIn, type QrStandIn } from '../harness/qrStandIn';
import { keepScreenshot, openPage, toolModuleLoaded, usePageTestSession } from './serve';

const session = usePageTestSession({ beforeAll, afterAll }, { clipboard: true });

const readClipboard = (page: Page) => page.evaluate(() => navigator.clipboard.readText());

// Waits inside the content area: the header names the tool before the tool's module has drawn its view.
async function openTool(id: string, heading: string): Promise<Page> {
  const page = await openPage(session.chromium.context, session.site, `/?tool=${id}`);
  await page.locator('main').getByRole('heading', { name: heading, exact: true }).waitFor();
  return page;
}

/** Answers the page's next dialog (alert or confirm) with OK or Cancel and resolves with its message. */
function nextDialog(page: Page, accept: boolean): Promise<string> {
  return new Promise((resolve) => {
    page.once('dialog', (dialog: Dialog) => {
      resolve(dialog.message());
      void (accept ? dialog.accept() : dialog.dismiss());
    });
  });
}

describe('password generator', () => {
  it('shows a default password at once, follows length and sets, copies, and shows nothing without a set', async () => {
    const page = await openTool('password-gen', '随机密码生成器');
    const password = page.getByTestId('password');
    await expect.poll(() => password.textContent()).toMatch(/^[A-Za-z0-9]{16}$/);
    await expect.poll(() => page.getByText(/^强度: /).textContent()).toMatch(/^强度: [弱中]$/);

    await page.getByLabel('密码长度').fill('4');
    await page.getByText('大写字母 (A-Z)').click();
    await page.getByText('数字 (0-9)').click();
    await expect.poll(() => password.textContent()).toMatch(/^[a-z]{4}$/);
    expect(await page.getByText(/^强度: /).textContent()).toBe('强度: 弱');

    await page.getByLabel('密码长度').fill('64');
    await page.getByText('大写字母 (A-Z)').click();
    await page.getByText('数字 (0-9)').click();
    await page.getByText('特殊符号 (@#$)').click();
    await expect.poll(() => password.textContent()).toHaveLength(64);
    const before = await password.textContent();
    await page.getByTitle('重新生成').click();
    await expect.poll(() => password.textContent()).not.toBe(before);
    await keepScreenshot(page, 'password-gen', { fullPage: true });

    const shown = await password.textContent();
    await page.getByRole('button', { name: '复制' }).click();
    expect(await readClipboard(page)).toBe(shown);
    await page.getByRole('button', { name: '已复制' }).waitFor();

    for (const caption of ['大写字母 (A-Z)', '小写字母 (a-z)', '数字 (0-9)', '特殊符号 (@#$)']) {
      await page.getByText(caption).click();
    }
    await expect.poll(() => password.textContent()).toBe('');
    await page.close();
  });
});

describe('random numbers and codes', () => {
  const chips = (page: Page, record = 0) =>
    page.locator('li').nth(record).locator('div.flex-wrap > span').allTextContents();

  it('draws, refuses what it cannot draw, copies, deletes and clears after confirming, keeping the list on reload', async () => {
    const page = await openTool('random-num', '随机数生成');
    await page.getByText('暂无记录').waitFor();
    const generate = page.getByRole('button', { name: '开始生成' });

    await generate.click();
    const [first] = await chips(page);
    expect(Number(first)).toBeGreaterThanOrEqual(1);
    expect(Number(first)).toBeLessThanOrEqual(100);
    expect(await page.locator('li').first().textContent()).toContain('范围随机');

    await page.getByLabel('最大值').fill('5');
    await page.getByLabel('生成数量').fill('5');
    await page.getByLabel('不重复').check();
    await page.getByLabel('结果排序').check();
    await generate.click();
    expect(await chips(page)).toEqual(['1', '2', '3', '4', '5']);
    await page.locator('li').first().getByTitle('复制').click();
    expect(await readClipboard(page)).toBe('1, 2, 3, 4, 5');
    await page.locator('li').first().locator('svg.lucide-check').waitFor();

    await page.getByLabel('生成数量').fill('6');
    await generate.click();
    expect(await chips(page)).toEqual(['范围不足']);

    await page.getByLabel('最小值').fill('1.5');
    await expect.poll(() => page.getByRole('alert').textContent()).toBe('最小值和最大值须为整数');
    expect(await generate.isDisabled()).toBe(true);
    await page.getByLabel('最小值').fill('1');
    await page.getByLabel('生成数量').fill('5000');
    await expect.poll(() => page.getByRole('alert').textContent()).toBe('生成数量最多 1000 个');
    await page.getByLabel('生成数量').fill('3');
    await page.getByLabel('最大值').fill('9007199254740993');
    await expect.poll(() => page.getByRole('alert').textContent()).toBe('最小值和最大值须在 ±9007199254740991 之间');
    await page.getByLabel('最大值').fill('5');

    await page.getByRole('button', { name: '固定位数 (验证码)' }).click();
    await page.getByLabel('生成组数').fill('3');
    await generate.click();
    const codes = await chips(page);
    expect(codes).toHaveLength(3);
    for (const code of codes) expect(code).toMatch(/^\d{6}$/);
    expect(await page.locator('li').first().textContent()).toContain('定长随机');
    await page.locator('li').first().getByTitle('复制').click();
    expect(await readClipboard(page)).toBe(codes.join('\n'));
    await keepScreenshot(page, 'random-num', { fullPage: true });

    await page.locator('li').nth(1).getByTitle('删除').click();
    expect(await page.locator('li').count()).toBe(3);

    const cancelled = nextDialog(page, false);
    await page.getByRole('button', { name: '清空全部' }).click();
    expect(await cancelled).toBe('确认清空所有历史记录吗？');
    expect(await page.locator('li').count()).toBe(3);

    await page.reload();
    await page.getByRole('heading', { name: '生成记录' }).waitFor();
    await expect.poll(() => page.locator('li').count()).toBe(3);
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vexa_random_num_history') ?? 'null'));
    expect(stored.map((record: { mode: string }) => record.mode)).toEqual(['digit', 'range', 'range']);
    expect(new Set(stored.map((record: { id: number }) => record.id)).size).toBe(3);

    const confirmed = nextDialog(page, true);
    await page.getByRole('button', { name: '清空全部' }).click();
    await confirmed;
    await page.getByText('暂无记录').waitFor();
    expect(await page.evaluate(() => localStorage.getItem('vexa_random_num_history'))).toBe('[]');
    await page.close();
  });
});

describe('lottery picks', () => {
  it('draws batches of each game with unique ids, copies a ticket without leading zeros and keeps the list on reload', async () => {
    const page = await openTool('lottery-tool', '随机彩票');
    await page.getByText('选择类型并生成号码').waitFor();
    const generate = page.getByRole('button', { name: '立即随机' });

    await page.getByLabel('生成注数').selectOption('5');
    await generate.click();
    await page.getByRole('button', { name: '大乐透', exact: true }).click();
    await page.getByText('大乐透 (5+2)').waitFor();
    await page.getByLabel('生成注数').selectOption('10');
    await generate.click();
    await page.getByRole('heading', { name: '生成记录 (15)' }).waitFor();
    await keepScreenshot(page, 'lottery-tool', { fullPage: true });

    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('vexa_lottery_history_v1') ?? '[]'));
    expect(stored.map((record: { type: string }) => record.type)).toEqual([...Array(10).fill('dlt'), ...Array(5).fill('ssq')]);
    expect(new Set(stored.map((record: { id: number }) => record.id)).size).toBe(15);
    const newestSsq = stored[10];
    expect(newestSsq.primary).toHaveLength(6);
    expect(newestSsq.secondary).toHaveLength(1);

    const ssqCard = page.locator('li').nth(10);
    expect(await ssqCard.locator('span.rounded-full').allTextContents()).toEqual(
      [...newestSsq.primary, ...newestSsq.secondary].map((n: number) => String(n).padStart(2, '0')),
    );
    await ssqCard.getByTitle('复制').click();
    expect(await readClipboard(page)).toBe(`[双色球] 红球:${newestSsq.primary.join(' ')} 蓝球:${newestSsq.secondary[0]}`);
    await ssqCard.locator('svg.lucide-check').waitFor();

    await page.locator('li').first().getByTitle('删除').click();
    await page.getByRole('heading', { name: '生成记录 (14)' }).waitFor();
    await page.reload();
    await page.getByRole('heading', { name: '生成记录 (14)' }).waitFor();
    await page.close();
  });
});

describe('QR code', () => {
  let service: QrStandIn;

  beforeAll(async () => {
    service = await startQrStandIn();
  });
  afterAll(async () => {
    await service?.close();
  });

  /** Opens the tool with the page pointed at the stand-in service, as an automated session may. */
  async function openQrTool(): Promise<Page> {
    const page = await session.chromium.context.newPage();
    await page.addInitScript((origin) => {
      (window as unknown as { __tollenStandInServices: unknown }).__tollenStandInServices = { qrImage: origin };
    }, service.origin);
    await page.goto(`${session.site.origin}/?tool=qrcode-gen`);
    await toolModuleLoaded(page);
    await page.getByRole('heading', { name: '二维码生成器' }).waitFor();
    return page;
  }

  const preview = (page: Page) => page.getByAltText('QR Code');
  const imageLoaded = (page: Page) =>
    preview(page).evaluate((image: HTMLImageElement) => image.complete && image.naturalWidth > 0);
  const address = (query: string) => `/v1/create-qr-code/?${query}`;

  it('requests the preview for the content, size and colours, and downloads the JPEG the service answered', async () => {
    const page = await openQrTool();
    await expect.poll(() => imageLoaded(page)).toBe(true);
    expect(service.requests).toContain(
      address('size=200x200&data=https%3A%2F%2Fwww.tollen.example&color=000000&bgcolor=ffffff&margin=10'),
    );

    await page.getByLabel('内容 (链接或文本)').fill('二维码\na&b=c');
    await page.getByLabel('尺寸').fill('1000');
    await page.getByLabel('前景色').fill('#ff0000');
    await page.getByText('#ff0000').waitFor();
    await page.getByText('1000px').waitFor();
    const expected = address('size=1000x1000&data=%E4%BA%8C%E7%BB%B4%E7%A0%81%0Aa%26b%3Dc&color=ff0000&bgcolor=ffffff&margin=10');
    await expect.poll(() => preview(page).getAttribute('src')).toBe(service.origin + expected);
    await expect.poll(() => service.requests.includes(expected)).toBe(true);
    await expect.poll(() => imageLoaded(page)).toBe(true);
    await keepScreenshot(page, 'qrcode-gen', { fullPage: true });

    const downloading = page.waitForEvent('download');
    await page.getByRole('button', { name: '下载二维码' }).click();
    const download = await downloading;
    expect(download.suggestedFilename()).toMatch(/^Vexa二维码_\d{13}\.jpg$/);
    expect(readFileSync(await download.path()).equals(STAND_IN_JPEG)).toBe(true);

    await page.getByLabel('内容 (链接或文本)').fill('');
    await expect.poll(() => preview(page).count()).toBe(0);
    expect(await page.getByRole('button', { name: '下载二维码' }).isDisabled()).toBe(true);
    await page.close();
  });

  it.each(['error', 'refuse'] as const)(
    'with the service in mode %s, logs the failure and alerts instead of saving',
    async (mode) => {
      const page = await openQrTool();
      await expect.poll(() => imageLoaded(page)).toBe(true);
      await service.setMode(mode);
      const logged: string[] = [];
      page.on('console', (message) => logged.push(message.text()));
      let downloads = 0;
      page.on('download', () => downloads++);
      try {
        const alerted = nextDialog(page, true);
        await page.getByRole('button', { name: '下载二维码' }).click();
        expect(await alerted).toBe('下载失败，请长按图片保存');
        expect(logged.some((line) => line.startsWith('Download failed:'))).toBe(true);
        await page.getByLabel('内容 (链接或文本)').fill('next');
        await expect.poll(() => preview(page).evaluate((image: HTMLImageElement) => image.complete)).toBe(true);
        expect(await imageLoaded(page)).toBe(false);
        expect(downloads).toBe(0);
      } finally {
        await service.setMode('ok');
        await page.close();
      }
    },
  );

  it('stays usable while the service hangs, and saves again once it answers', async () => {
    const page = await openQrTool();
    await expect.poll(() => imageLoaded(page)).toBe(true);
    await service.setMode('hang');
    let dialogs = 0;
    page.on('dialog', (dialog) => {
      dialogs++;
      void dialog.accept();
    });
    const held = service.requests.length;
    await page.getByRole('button', { name: '下载二维码' }).click();
    await expect.poll(() => service.requests.length).toBe(held + 1);

    // Another address: the browser holds a second request for the held address until the first ends.
    await service.setMode('ok');
    await page.getByLabel('内容 (链接或文本)').fill('after the hang');
    await expect.poll(() => imageLoaded(page)).toBe(true);
    const downloading = page.waitForEvent('download');
    await page.getByRole('button', { name: '下载二维码' }).click();
    expect((await downloading).suggestedFilename()).toMatch(/^Vexa二维码_\d{13}\.jpg$/);
    expect(dialogs).toBe(0);
    await page.close();
  });
});
