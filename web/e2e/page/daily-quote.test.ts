// The daily quote on the production build in headless Chromium, against a stand-in quote service on
// 127.0.0.1: every kind of answer the service can give, the day's record, and the search page.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { fallbackQuotes } from '../../tools/generators/DailyQuote/DailyQuote.content';
import { refusedAddress, startStandInQuoteService, type StandInAnswer, type StandInQuoteService } from '../harness/quoteStandIn';
import { keepScreenshot, toolModuleLoaded, usePageTestSession } from './serve';

const session = usePageTestSession({ beforeAll, afterAll }, { clipboard: true });
const RECORD_KEY = 'vexa_daily_quote_v2';
const SEARCH_BASE = 'https://www.bing.com';

let service: StandInQuoteService;
beforeAll(async () => {
  service = await startStandInQuoteService(session.site.origin);
  // The search page is outside; it answers with a blank page here.
  await session.chromium.context.route(`${SEARCH_BASE}/**`, (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<title>search</title>' }),
  );
});
afterAll(async () => {
  await service?.close();
});
beforeEach(() => {
  service.answer = { kind: 'json', body: { content: '默认的一句话。' } };
});

interface OpenedQuote {
  page: Page;
  /** Console errors of the page, each as its text. */
  errors: string[];
}

/**
 * Opens the daily quote with the quote service at `address`. The day's record is first set to `stored`
 * (removed when null); left as it is when `stored` is undefined. With `clock`, the page's date stands at
 * that time. The page notes whether and how long the busy view was drawn.
 */
async function openQuote(options: { address?: string; stored?: string | null; clock?: Date } = {}): Promise<OpenedQuote> {
  const page = await session.chromium.context.newPage();
  // Only the date is fixed; timers run as usual.
  if (options.clock) await page.clock.setFixedTime(options.clock);
  const errors: string[] = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.addInitScript((address) => {
    (window as unknown as { __tollenStandInServices: unknown }).__tollenStandInServices = { quote: address };
    // Notes when the busy view first appears and when it last goes away.
    const marks = window as unknown as { sawBusy?: boolean; busySince?: number; busyUntil?: number };
    new MutationObserver(() => {
      const busy = document.body?.textContent?.includes('正在寻找灵感...') ?? false;
      if (busy && !marks.sawBusy) marks.busySince = performance.now();
      if (busy) marks.sawBusy = true;
      else if (marks.sawBusy) marks.busyUntil = performance.now();
    }).observe(document, { childList: true, subtree: true, characterData: true });
  }, options.address ?? service.address);
  if (options.stored !== undefined) {
    await page.goto(`${session.site.origin}/`);
    await page.evaluate(
      ([key, value]) => (value === null ? localStorage.removeItem(key) : localStorage.setItem(key, value)),
      [RECORD_KEY, options.stored] as const,
    );
  }
  await page.goto(`${session.site.origin}/?tool=daily-quote`);
  await toolModuleLoaded(page);
  return { page, errors };
}

const quoteText = (page: Page) => page.getByTestId('quote-area').locator('p.font-serif');
const authorText = (page: Page) => page.getByTestId('quote-area').locator('span.text-sm');
const sawBusy = (page: Page) => page.evaluate(() => (window as unknown as { sawBusy?: boolean }).sawBusy === true);
const stored = async (page: Page) => JSON.parse((await page.evaluate((key) => localStorage.getItem(key), RECORD_KEY)) ?? 'null');
const today = (page: Page) =>
  page.evaluate(() => {
    const now = new Date();
    return `${now.getFullYear()}-${now.getMonth() + 1}-${now.getDate()}`;
  });

async function shownQuote(page: Page): Promise<{ content: string; author?: string }> {
  await quoteText(page).waitFor();
  const content = (await quoteText(page).textContent()) ?? '';
  return (await authorText(page).count()) > 0 ? { content, author: (await authorText(page).textContent()) ?? '' } : { content };
}

describe('answers of the quote service', () => {
  it.each<[string, StandInAnswer, string]>([
    ['a quote with content', { kind: 'json', body: { content: '服务给的一句话。', text: '不用这个。' } }, '服务给的一句话。'],
    ['a quote with text only', { kind: 'json', body: { text: '只有文字的一句话。' } }, '只有文字的一句话。'],
    ['an empty content and a text', { kind: 'json', body: { content: '', text: '后备的文字。' } }, '后备的文字。'],
    ['an empty object', { kind: 'json', body: {} }, '获取内容失败'],
    ['a list', { kind: 'json', body: [] }, '获取内容失败'],
    ['a number as content', { kind: 'json', body: { content: 42 } }, '获取内容失败'],
  ])('%s is shown without author and stored for today', async (_, answer, expected) => {
    service.answer = answer;
    const before = service.requests.length;
    const { page } = await openQuote({ stored: null });
    await expect.poll(() => quoteText(page).textContent()).toBe(expected);
    expect(await authorText(page).count()).toBe(0);
    expect(service.requests.length - before).toBe(1);
    expect(service.requests.at(-1)).toMatch(/^\/api\/yl1\/(0|[1-9]\d{0,3})\.json$/);
    expect(await stored(page)).toEqual({ date: await today(page), quote: { content: expected } });
    if (answer.kind === 'json' && expected === '服务给的一句话。') await keepScreenshot(page, 'daily-quote', { fullPage: true });
    await page.close();
  });

  it.each<[string, StandInAnswer | 'refused']>([
    ['the JSON null', { kind: 'json', body: null }],
    ['a body that is not JSON', { kind: 'text', body: '<html>服务器维护中</html>' }],
    ['status 404', { kind: 'status', status: 404 }],
    ['a refused connection', 'refused'],
  ])('%s ends in a built-in quote with its author, kept for the rest of the day', async (_, answer) => {
    const address = answer === 'refused' ? await refusedAddress() : service.address;
    if (answer !== 'refused') service.answer = answer;
    const before = service.requests.length;
    const { page } = await openQuote({ address, stored: null });
    const quote = await shownQuote(page);
    expect(await sawBusy(page)).toBe(true);
    expect(fallbackQuotes).toContainEqual(quote);
    expect(await stored(page)).toEqual({ date: await today(page), quote });
    expect(service.requests.length - before).toBe(answer === 'refused' ? 0 : 1);

    const again = await openQuote({ address });
    expect(await shownQuote(again.page)).toEqual(quote);
    expect(await sawBusy(again.page)).toBe(false);
    expect(service.requests.length - before).toBe(answer === 'refused' ? 0 : 1);
    await again.page.close();
    await page.close();
  });

  it.each<[string, StandInAnswer]>([
    ['an answer that starts after 4 s', { kind: 'late', delayMs: 4000, body: { content: '来得太晚的一句话。' } }],
    ['a body that stalls after the headers', { kind: 'stall' }],
  ])('%s is given up after 3 s and a built-in quote follows', async (_, answer) => {
    service.answer = answer;
    const lateAnswersBefore = service.lateAnswersDue;
    const { page } = await openQuote({ stored: null });
    const quote = await shownQuote(page);
    expect(fallbackQuotes).toContainEqual(quote);
    // Busy for the 3,000 ms limit and the 500 ms pause.
    const busyMs = await page.evaluate(() => {
      const marks = window as unknown as { busySince: number; busyUntil: number };
      return marks.busyUntil - marks.busySince;
    });
    expect(busyMs).toBeGreaterThanOrEqual(3400);
    // The request was aborted: an answer that comes later changes nothing.
    if (answer.kind === 'late') {
      await expect.poll(() => service.lateAnswersDue).toBe(lateAnswersBefore + 1);
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve))));
    }
    expect(await shownQuote(page)).toEqual(quote);
    expect((await stored(page)).quote).toEqual(quote);
    await page.close();
  });
});

describe('the day\'s record', () => {
  it('one request a day: a second opening shows the same quote at once, without a request', async () => {
    service.answer = { kind: 'json', body: { content: '今天只问一次。' } };
    const before = service.requests.length;
    const first = await openQuote({ stored: null });
    await expect.poll(() => quoteText(first.page).textContent()).toBe('今天只问一次。');
    expect(await sawBusy(first.page)).toBe(true);

    service.answer = { kind: 'json', body: { content: '不该出现。' } };
    const second = await openQuote();
    expect(await quoteText(second.page).textContent()).toBe('今天只问一次。');
    expect(await sawBusy(second.page)).toBe(false);
    expect(await second.page.getByText('tollen.example').count()).toBe(1);
    expect(service.requests.length - before).toBe(1);
    await first.page.close();
    await second.page.close();
  });

  // The page's clock stands at 5 March 2025, whose date key is 2025-3-5.
  const fifthOfMarch = new Date(2025, 2, 5, 10, 0, 0);
  it.each<[string, string, boolean]>([
    ['a record dated with zero padding', JSON.stringify({ date: '2025-03-05', quote: { content: '旧的。' } }), false],
    ['a record of the day before', JSON.stringify({ date: '2025-3-4', quote: { content: '旧的。' } }), false],
    ['a value that is not JSON', '{"date":', true],
    ['the JSON null', 'null', true],
    ['a JSON text', '"2025-3-5"', false],
    ['a JSON number', '20250305', false],
  ])('%s leads to a request', async (_, value, logs) => {
    service.answer = { kind: 'json', body: { content: '新的一句。' } };
    const before = service.requests.length;
    const { page, errors } = await openQuote({ stored: value, clock: fifthOfMarch });
    await expect.poll(() => quoteText(page).textContent()).toBe('新的一句。');
    expect(service.requests.length - before).toBe(1);
    expect(errors.some((text) => text.startsWith('Cache parse error'))).toBe(logs);
    expect(await stored(page)).toEqual({ date: '2025-3-5', quote: { content: '新的一句。' } });
    await page.close();
  });

  it('a record of 2025-3-5 is the quote of 5 March 2025', async () => {
    const before = service.requests.length;
    const value = JSON.stringify({ date: '2025-3-5', quote: { content: '三月五日的话。', author: '佚名' } });
    const { page } = await openQuote({ stored: value, clock: fifthOfMarch });
    expect(await shownQuote(page)).toEqual({ content: '三月五日的话。', author: '佚名' });
    expect(await sawBusy(page)).toBe(false);
    expect(service.requests.length - before).toBe(0);
    await page.close();
  });
});

describe('copy and search', () => {
  it('copies the quote with an empty author, and 详解 opens the search page, then fetches a new quote', async () => {
    service.answer = { kind: 'json', body: { content: '搜一搜 & 看看？' } };
    const before = service.requests.length;
    const { page } = await openQuote({ stored: null });
    await expect.poll(() => quoteText(page).textContent()).toBe('搜一搜 & 看看？');
    await page.getByRole('button', { name: /复制/ }).click();
    await page.getByRole('button', { name: '已复制' }).waitFor();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('搜一搜 & 看看？ —— ');

    service.answer = { kind: 'json', body: { content: '下一句来了。' } };
    const explain = page.getByRole('button', { name: /详解/ });
    expect(await explain.getAttribute('title')).toBe('查看详解并切换下一句');
    const [popup] = await Promise.all([page.waitForEvent('popup'), explain.click()]);
    await popup.waitForLoadState();
    const q = encodeURIComponent('搜一搜 & 看看？ ');
    expect(popup.url()).toBe(`${SEARCH_BASE}/?s=tollen&referrer_s=tollen&et=&q=${q}`);
    expect(q.endsWith('%20')).toBe(true);
    await popup.close();

    await expect.poll(() => quoteText(page).textContent()).toBe('下一句来了。');
    expect(service.requests.length - before).toBe(2);
    expect((await stored(page)).quote).toEqual({ content: '下一句来了。' });
    await page.close();
  });
});
