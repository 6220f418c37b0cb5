import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { pinnedSource } from '../../../testing/randomSource';
import { fallbackQuotes, type Quote } from './DailyQuote.content';
import {
  cacheRecordJson,
  copyText,
  drawFallbackQuote,
  drawQuoteNumber,
  encodeQueryValue,
  fetchQuote,
  loadQuote,
  lookUpCachedQuote,
  NO_CONTENT_TEXT,
  quoteFromAnswer,
  quoteRequestAddress,
  searchAddress,
  type QuoteLoadPorts,
} from './DailyQuote.logic';

describe('built-in quotes', () => {
  it('are twelve distinct one-line quotes of 10 to 34 characters ending in 。, each with an author', () => {
    expect(fallbackQuotes).toHaveLength(12);
    expect(new Set(fallbackQuotes.map((quote) => quote.content)).size).toBe(12);
    for (const { content, author } of fallbackQuotes) {
      expect([...content].length, content).toBeGreaterThanOrEqual(10);
      expect([...content].length, content).toBeLessThanOrEqual(34);
      expect(content, content).toMatch(/^[\u4e00-\u9fff，；：、！？“”《》]+。$/u);
      expect(author, content).toMatch(/^[\u4e00-\u9fff《》]+$/u);
    }
  });

  it('name nine persons, twice 佚名 and once a poetry anthology in book-title marks', () => {
    const authors = fallbackQuotes.map((quote) => quote.author!);
    expect(authors.filter((author) => author === '佚名')).toHaveLength(2);
    expect(authors.filter((author) => /^《.+》$/u.test(author))).toHaveLength(1);
    const persons = authors.filter((author) => author !== '佚名' && !author.startsWith('《'));
    expect(new Set(persons).size).toBe(9);
  });
});

describe('the date key', () => {
  // Shanghai is eight hours ahead of UTC, so a date taken in UTC would be a day off around midnight.
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = 'Asia/Shanghai';
  });
  afterAll(() => {
    process.env.TZ = zone;
  });

  it.each([
    [Date.UTC(2025, 2, 4, 16, 0, 0, 0), '2025-3-5'],
    [Date.UTC(2025, 2, 4, 15, 59, 59, 999), '2025-3-4'],
    [Date.UTC(2025, 0, 31, 15, 59, 59, 999), '2025-1-31'],
    [Date.UTC(2025, 0, 31, 16, 0, 0, 0), '2025-2-1'],
    [Date.UTC(2024, 1, 28, 16, 0, 0, 0), '2024-2-29'],
    [Date.UTC(2025, 1, 28, 16, 0, 0, 0), '2025-3-1'],
    [Date.UTC(2025, 3, 30, 16, 0, 0, 0), '2025-5-1'],
    [Date.UTC(2025, 11, 31, 15, 59, 59, 999), '2025-12-31'],
    [Date.UTC(2025, 11, 31, 16, 0, 0, 0), '2026-1-1'],
    [Date.UTC(2025, 9, 9, 12, 0, 0, 0), '2025-10-9'],
  ])('local time of %d is %s', async (utcMs, expected) => {
    const { todayText } = await import('./DailyQuote.logic');
    expect(todayText(new Date(utcMs))).toBe(expected);
  });
});

describe('draws', () => {
  it.each([
    [0, 0],
    [0.5, 3487],
    [0.99999999, 6974],
  ])('r = %d asks for quote %d', (r, n) => {
    expect(drawQuoteNumber(pinnedSource(r))).toBe(n);
  });

  it.each([
    [0, 0],
    [1 / 12, 1],
    [0.5, 6],
    [0.99999999, 11],
  ])('r = %d picks built-in quote %d', (r, index) => {
    expect(drawFallbackQuote(pinnedSource(r))).toBe(fallbackQuotes[index]);
  });

  it('asks the service by path, the number in plain decimal', () => {
    expect(quoteRequestAddress('http://127.0.0.1:8080', 7)).toBe('http://127.0.0.1:8080/api/yl1/7.json');
    expect(quoteRequestAddress('https://q.example', 6974)).toBe('https://q.example/api/yl1/6974.json');
  });
});

describe('the quote of an answer', () => {
  it.each<[string, unknown, string]>([
    ['content', { content: '天道酬勤。' }, '天道酬勤。'],
    ['text only', { text: '知行合一。' }, '知行合一。'],
    ['empty content and a text', { content: '', text: '知行合一。' }, '知行合一。'],
    ['content before text', { content: '甲', text: '乙' }, '甲'],
    ['an empty object', {}, NO_CONTENT_TEXT],
    ['a list', [], NO_CONTENT_TEXT],
    ['a list of quotes', [{ content: '甲' }], NO_CONTENT_TEXT],
    ['a text', '天道酬勤', NO_CONTENT_TEXT],
    ['a number', 42, NO_CONTENT_TEXT],
    ['both empty', { content: '', text: '' }, NO_CONTENT_TEXT],
    ['a number as content', { content: 42 }, NO_CONTENT_TEXT],
    ['an object as content, a text', { content: { zh: '甲' }, text: '乙' }, '乙'],
    ['a list as text', { text: ['甲'] }, NO_CONTENT_TEXT],
  ])('%s', (_, answer, content) => {
    expect(quoteFromAnswer(answer)).toStrictEqual({ content });
  });

  it('never takes an author from the service', () => {
    expect(quoteFromAnswer({ content: '甲', author: '乙' })).toStrictEqual({ content: '甲' });
  });
});

describe('the stored record', () => {
  const today = '2025-3-5';
  const record = (value: unknown) => JSON.stringify(value);

  it.each<[string, string | null, Quote | undefined, boolean]>([
    ['no value', null, undefined, false],
    ['today with a service quote', record({ date: today, quote: { content: '甲' } }), { content: '甲' }, false],
    ['today with an author', record({ date: today, quote: { content: '甲', author: '乙' } }), { content: '甲', author: '乙' }, false],
    ['the zero-padded date', record({ date: '2025-03-05', quote: { content: '甲' } }), undefined, false],
    ['yesterday', record({ date: '2025-3-4', quote: { content: '甲' } }), undefined, false],
    ['not JSON', '{"date": "2025-3-5"', undefined, true],
    ['the JSON null', 'null', undefined, true],
    ['a JSON text', '"2025-3-5"', undefined, false],
    ['a JSON number', '20250305', undefined, false],
    ['a JSON list', '[]', undefined, false],
    ['an object without a date', '{}', undefined, false],
    ['today without a quote', record({ date: today }), undefined, false],
    ['today with a null quote', record({ date: today, quote: null }), undefined, false],
    ['today with a number as content', record({ date: today, quote: { content: 7 } }), undefined, false],
  ])('%s', (_, stored, quote, logs) => {
    const lookup = lookUpCachedQuote(stored, today);
    if (quote) {
      expect(lookup).toStrictEqual({ kind: 'today', quote });
    } else {
      expect(lookup.kind).toBe('fetch');
      expect('parseError' in lookup).toBe(logs);
    }
  });

  it('drops an author that is not text from a stored quote', () => {
    expect(lookUpCachedQuote(record({ date: today, quote: { content: '甲', author: 3 } }), today)).toStrictEqual({
      kind: 'today',
      quote: { content: '甲' },
    });
  });

  it('is written as compact JSON, date first, and read back', () => {
    expect(cacheRecordJson(today, { content: '甲' })).toBe('{"date":"2025-3-5","quote":{"content":"甲"}}');
    const withAuthor = cacheRecordJson(today, { author: '乙', content: '甲' });
    expect(withAuthor).toBe('{"date":"2025-3-5","quote":{"content":"甲","author":"乙"}}');
    expect(lookUpCachedQuote(withAuthor, today)).toStrictEqual({ kind: 'today', quote: { content: '甲', author: '乙' } });
  });
});

describe('the search address and the copy text', () => {
  const base = 'https://search.example';

  it.each<[string, Quote, string]>([
    ['a service quote ends in a blank', { content: '天道酬勤。' }, '%E5%A4%A9%E9%81%93%E9%85%AC%E5%8B%A4%E3%80%82%20'],
    ['a built-in quote carries its author', { content: '甲', author: '《诗经》' }, '%E7%94%B2%20%E3%80%8A%E8%AF%97%E7%BB%8F%E3%80%8B'],
    ['query syntax is encoded', { content: 'a&b=c?d#e+f/g%h' }, 'a%26b%3Dc%3Fd%23e%2Bf%2Fg%25h%20'],
    ['the unreserved marks stay', { content: "A-z_0.9!~*'()" }, "A-z_0.9!~*'()%20"],
    ['a character outside the BMP', { content: '😀' }, '%F0%9F%98%80%20'],
    ['a lone high surrogate', { content: 'a\uD83Db' }, 'a%EF%BF%BDb%20'],
    ['a lone low surrogate at the end', { content: 'a\uDE00' }, 'a%EF%BF%BD%20'],
    ['a reversed pair', { content: '\uDE00\uD83D' }, '%EF%BF%BD%EF%BF%BD%20'],
    ['a line break and a tab', { content: '甲\n乙\t' }, '%E7%94%B2%0A%E4%B9%99%09%20'],
  ])('%s', (_, quote, q) => {
    const address = searchAddress(base, 'ref', quote);
    expect(address).toBe(`${base}/?s=ref&referrer_s=ref&et=&q=${q}`);
    expect(new URL(address).searchParams.get('q')).toBe(decodeURIComponent(q));
  });

  it('encodes the referral code too', () => {
    expect(searchAddress(base, 'a b&c', { content: '甲' })).toBe(`${base}/?s=a%20b%26c&referrer_s=a%20b%26c&et=&q=%E7%94%B2%20`);
    expect(encodeQueryValue('\uD800')).toBe('%EF%BF%BD');
  });

  it.each<[Quote, string]>([
    [{ content: '天道酬勤。' }, '天道酬勤。 —— '],
    [{ content: '千里之行，始于足下。', author: '老子' }, '千里之行，始于足下。 —— 老子'],
  ])('copies %j as %j', (quote, text) => {
    expect(copyText(quote)).toBe(text);
  });
});

/** A fetch stand-in whose answer and body come when the test says, and which honours the abort signal. */
function pendingFetch() {
  let signal: AbortSignal | undefined;
  const fetchFn = vi.fn((_: RequestInfo | URL, init?: RequestInit) => {
    signal = init?.signal ?? undefined;
    return new Promise<Response>((resolve, reject) => {
      signal?.addEventListener('abort', () => reject(signal?.reason));
      answer = (body: Promise<string>) =>
        resolve({ ok: true, status: 200, text: () => body } as unknown as Response);
    });
  });
  let answer: (body: Promise<string>) => void = () => undefined;
  return {
    fetchFn: fetchFn as unknown as typeof fetch,
    answerWith: (body: Promise<string>) => answer(body),
    stallBody: () =>
      answer(new Promise<string>((_, reject) => signal?.addEventListener('abort', () => reject(signal?.reason)))),
  };
}

describe('the request', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const respond = (status: number, body: string) =>
    (async () => ({ ok: status >= 200 && status < 300, status, text: async () => body }) as unknown as Response) as unknown as typeof fetch;

  it.each<[string, number, string, Quote | null]>([
    ['a quote', 200, '{"content":"甲"}', { content: '甲' }],
    ['text only', 200, '{"text":"乙"}', { content: '乙' }],
    ['a JSON text', 200, '"甲"', { content: NO_CONTENT_TEXT }],
    ['status 404', 404, '{"content":"甲"}', null],
    ['status 500', 500, '', null],
    ['not JSON', 200, '<html>', null],
    ['the JSON null', 200, 'null', null],
  ])('%s', async (_, status, body, quote) => {
    const result = fetchQuote('http://127.0.0.1:1/api/yl1/1.json', 3000, respond(status, body));
    if (quote) await expect(result).resolves.toStrictEqual(quote);
    else await expect(result).rejects.toThrow();
  });

  it('aborts when no answer starts within 3,000 ms', async () => {
    const service = pendingFetch();
    const result = fetchQuote('http://127.0.0.1:1/', 3000, service.fetchFn);
    const settled = vi.fn();
    result.then(settled, settled);
    await vi.advanceTimersByTimeAsync(2999);
    expect(settled).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    await expect(result).rejects.toThrow();
  });

  it('counts reading the body into the 3,000 ms', async () => {
    const service = pendingFetch();
    const result = fetchQuote('http://127.0.0.1:1/', 3000, service.fetchFn);
    result.catch(() => undefined);
    await vi.advanceTimersByTimeAsync(2000);
    service.stallBody();
    await vi.advanceTimersByTimeAsync(1000);
    await expect(result).rejects.toThrow();
  });

  it('takes a body that completes within the limit', async () => {
    const service = pendingFetch();
    const result = fetchQuote('http://127.0.0.1:1/', 3000, service.fetchFn);
    await vi.advanceTimersByTimeAsync(2500);
    service.answerWith(Promise.resolve('{"content":"甲"}'));
    await expect(result).resolves.toStrictEqual({ content: '甲' });
  });
});

describe('a load', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const now = new Date(2025, 2, 5, 9, 30);
  const todayRecord = (quote: Quote) => cacheRecordJson('2025-3-5', quote);

  function ports(options: { stored?: string | null; fetchQuote?: QuoteLoadPorts['fetchQuote']; random?: number[]; refuseWrites?: boolean }) {
    const events: string[] = [];
    let stored = options.stored ?? null;
    const port: QuoteLoadPorts = {
      setBusy: (busy) => events.push(busy ? 'busy' : 'idle'),
      show: (quote) => events.push(`show ${quote.content}`),
      readRecord: () => stored,
      writeRecord: (json) => {
        if (options.refuseWrites) {
          events.push('write refused');
          throw new DOMException('full', 'QuotaExceededError');
        }
        stored = json;
        events.push('write');
      },
      fetchQuote: options.fetchQuote ?? vi.fn(async () => ({ content: '服务' })),
      random: pinnedSource(...(options.random ?? [0, 0])),
      now: () => now,
      wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
      logError: (message) => events.push(`log ${message}`),
    };
    return { port, events, stored: () => stored };
  }

  it('shows a record of today at once, without a request and without waiting', () => {
    const { port, events } = ports({ stored: todayRecord({ content: '昨存', author: '佚名' }) });
    void loadQuote(false, port);
    expect(events).toEqual(['busy', 'show 昨存', 'idle']);
    expect(port.fetchQuote).not.toHaveBeenCalled();
  });

  it.each<[string, string | null, string[]]>([
    ['no record', null, []],
    ['a record of another day', cacheRecordJson('2025-3-4', { content: '旧' }), []],
    ['a value that is not JSON', '{', ['log Cache parse error']],
    ['the JSON null', 'null', ['log Cache parse error']],
    ['a JSON number', '5', []],
  ])('with %s asks the service once and stores its quote for today', async (_, stored, logs) => {
    const state = ports({ stored, random: [0.5] });
    await loadQuote(false, state.port);
    expect(state.port.fetchQuote).toHaveBeenCalledOnce();
    expect(state.port.fetchQuote).toHaveBeenCalledWith(3487);
    expect(state.events).toEqual(['busy', ...logs, 'show 服务', 'write', 'idle']);
    expect(state.stored()).toBe(todayRecord({ content: '服务' }));
  });

  it('skips a record of today when asked to', async () => {
    const state = ports({ stored: todayRecord({ content: '今存' }), random: [0] });
    await loadQuote(true, state.port);
    expect(state.port.fetchQuote).toHaveBeenCalledWith(0);
    expect(state.stored()).toBe(todayRecord({ content: '服务' }));
  });

  it('shows and stores a built-in quote 500 ms after a failed request', async () => {
    const state = ports({ fetchQuote: async () => Promise.reject(new TypeError('Failed to fetch')), random: [0, 0.99] });
    const load = loadQuote(false, state.port);
    await vi.advanceTimersByTimeAsync(499);
    expect(state.events).toEqual(['busy']);
    await vi.advanceTimersByTimeAsync(1);
    await load;
    const fallback = fallbackQuotes[11];
    expect(state.events).toEqual(['busy', `show ${fallback.content}`, 'write', 'idle']);
    expect(state.stored()).toBe(todayRecord(fallback));
  });

  it('falls back when the record cannot be written, and ends busy when that write fails too', async () => {
    const state = ports({ refuseWrites: true, random: [0, 0] });
    const load = loadQuote(false, state.port);
    await vi.advanceTimersByTimeAsync(500);
    await expect(load).resolves.toBeUndefined();
    expect(state.events).toEqual([
      'busy',
      'show 服务',
      'write refused',
      `show ${fallbackQuotes[0].content}`,
      'write refused',
      'idle',
    ]);
  });
});
