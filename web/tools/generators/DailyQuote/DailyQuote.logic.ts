import { drawEntry, drawIndex, type UniformSource } from '../uniformDraw';
import { fallbackQuotes, type Quote } from './DailyQuote.content';

/** The service numbers its quotes 0 to 6,974. */
export const QUOTE_COUNT = 6975;
/** Limit on the whole exchange with the quote service, reading the body included. */
export const REQUEST_TIMEOUT_MS = 3000;
/** Pause before a built-in quote replaces a failed request. */
export const FALLBACK_PAUSE_MS = 500;
/** Delay between opening the search page and loading the next quote. */
export const RELOAD_AFTER_SEARCH_MS = 500;
/** Shown as the quote when the service answers without usable text. */
export const NO_CONTENT_TEXT = '获取内容失败';
/** Console text logged with the error when the stored record cannot be read. */
export const CACHE_PARSE_ERROR_LOG = 'Cache parse error';

/** The local calendar date as year-month-day without leading zeros: 5 March 2025 gives "2025-3-5". */
export function todayText(now: Date): string {
  return `${now.getFullYear()}-${now.getMonth() + 1}-${now.getDate()}`;
}

/** Address of quote number `n` at the service whose base address is `base`. */
export function quoteRequestAddress(base: string, n: number): string {
  return `${base}/api/yl1/${n}.json`;
}

/** The number of the quote to ask the service for. */
export function drawQuoteNumber(random: UniformSource): number {
  return drawIndex(QUOTE_COUNT, random);
}

/** The quote a load shows when the service gives none. */
export function drawFallbackQuote(random: UniformSource): Quote {
  return drawEntry(fallbackQuotes, random);
}

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** A text field of an answer when it holds a non-empty string; any other value counts as absent. */
function usableText(answer: unknown, field: string): string | undefined {
  if (!isRecord(answer)) return undefined;
  const value = answer[field];
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/**
 * The quote of a service answer: its `content`, else its `text`, else "获取内容失败"; never an author.
 * Only strings count, so an answer whose fields hold numbers, lists or objects shows "获取内容失败".
 */
export function quoteFromAnswer(answer: unknown): Quote {
  return { content: usableText(answer, 'content') ?? usableText(answer, 'text') ?? NO_CONTENT_TEXT };
}

/** A stored quote rebuilt from its known fields, or undefined when its `content` is not a string. */
function storedQuote(value: unknown): Quote | undefined {
  if (!isRecord(value) || typeof value.content !== 'string') return undefined;
  return typeof value.author === 'string' ? { content: value.content, author: value.author } : { content: value.content };
}

/** What the stored value says: the day's quote, or go to the service (with the error to log, if any). */
export type CachedQuoteLookup = { kind: 'today'; quote: Quote } | { kind: 'fetch'; parseError?: unknown };

/**
 * Reads the stored value against `today`. A value that is not JSON, or whose `date` cannot be read (JSON
 * null), carries the error to log; any other value of another day, or one without a date (a JSON text or
 * number), just leads to the service. A record of today whose quote has no text content is not shown.
 */
export function lookUpCachedQuote(stored: string | null, today: string): CachedQuoteLookup {
  if (stored === null) return { kind: 'fetch' };
  let date: unknown;
  let quoteValue: unknown;
  try {
    // A JSON null throws here: it has no date to read. A text or a number just has none.
    const parsed = JSON.parse(stored) as { date?: unknown; quote?: unknown };
    date = parsed.date;
    quoteValue = parsed.quote;
  } catch (parseError) {
    return { kind: 'fetch', parseError };
  }
  const quote = date === today ? storedQuote(quoteValue) : undefined;
  return quote ? { kind: 'today', quote } : { kind: 'fetch' };
}

/** The day's record as stored: compact JSON with `date` first, then the quote's `content` and `author`. */
export function cacheRecordJson(date: string, quote: Quote): string {
  const storedForm = quote.author === undefined ? { content: quote.content } : { content: quote.content, author: quote.author };
  return JSON.stringify({ date, quote: storedForm });
}

/**
 * Asks the service at `address` for one quote. The time limit covers the whole exchange, reading the body
 * included: when it runs out the request is aborted and the promise rejects. A status outside 200 to 299,
 * a body that is not JSON, or the JSON null reject as well.
 */
export async function fetchQuote(
  address: string,
  timeoutMs: number = REQUEST_TIMEOUT_MS,
  fetchFn: typeof fetch = fetch,
): Promise<Quote> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), timeoutMs);
  try {
    const response = await fetchFn(address, { signal: controller.signal });
    if (!response.ok) throw new Error(`quote service answered ${response.status}`);
    const answer: unknown = JSON.parse(await response.text());
    if (answer === null) throw new Error('quote service answered null');
    return quoteFromAnswer(answer);
  } finally {
    clearTimeout(timer);
  }
}

/** What a load needs from the view and the page. */
export interface QuoteLoadPorts {
  /** Busy on at the start of a load (the view also clears its copied look), off at its end. */
  setBusy: (busy: boolean) => void;
  /** Makes `quote` the shown quote. */
  show: (quote: Quote) => void;
  /** The stored record's text, or null when there is none or it cannot be read. */
  readRecord: () => string | null;
  /** Stores the day's record; throws when storage refuses the write. */
  writeRecord: (json: string) => void;
  /** Asks the service for quote number `n`. */
  fetchQuote: (n: number) => Promise<Quote>;
  random: UniformSource;
  now: () => Date;
  wait: (ms: number) => Promise<void>;
  logError: (message: string, error: unknown) => void;
}

/** Shows `quote`, then stores it as the day's record; a refused write throws, the quote stays shown. */
export function showQuote(quote: Quote, ports: QuoteLoadPorts): void {
  ports.show(quote);
  ports.writeRecord(cacheRecordJson(todayText(ports.now()), quote));
}

/**
 * Restores the day's quote or fetches a new one. A stored record of today is shown at once, with no
 * request and without waiting (unless `skipCache`). When the request, its answer or the record's write
 * fails, a built-in quote is shown and stored after a pause of 500 ms. Never rejects.
 */
export async function loadQuote(skipCache: boolean, ports: QuoteLoadPorts): Promise<void> {
  ports.setBusy(true);
  try {
    if (!skipCache) {
      const cached = lookUpCachedQuote(ports.readRecord(), todayText(ports.now()));
      if (cached.kind === 'today') {
        ports.show(cached.quote);
        return;
      }
      if ('parseError' in cached) ports.logError(CACHE_PARSE_ERROR_LOG, cached.parseError);
    }
    const n = drawQuoteNumber(ports.random);
    try {
      showQuote(await ports.fetchQuote(n), ports);
    } catch {
      const fallback = drawFallbackQuote(ports.random);
      await ports.wait(FALLBACK_PAUSE_MS);
      try {
        showQuote(fallback, ports);
      } catch {
        // The built-in quote is shown; that its record could not be stored is not reported.
      }
    }
  } finally {
    ports.setBusy(false);
  }
}

/** Surrogate halves without their partner; they have no UTF-8 form. */
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/**
 * Percent-encodes `text` as a URI component (UTF-8; all but ASCII letters, digits and - _ . ! ~ * ' ( )
 * as %XX in upper case). A lone surrogate becomes U+FFFD first, so every text gives a well-formed value.
 */
export function encodeQueryValue(text: string): string {
  return encodeURIComponent(text.replace(LONE_SURROGATE, '\uFFFD'));
}

/** The search text of a quote: its content, a blank and its author (empty when absent). */
export function searchText(quote: Quote): string {
  return `${quote.content} ${quote.author ?? ''}`;
}

/** Address of the search page for `quote`: base + "/?" + s, referrer_s, et (empty) and q, all encoded. */
export function searchAddress(base: string, referralCode: string, quote: Quote): string {
  const referral = encodeQueryValue(referralCode);
  return `${base}/?s=${referral}&referrer_s=${referral}&et=&q=${encodeQueryValue(searchText(quote))}`;
}

/** The clipboard text of a quote: content, " —— " and the author (empty when absent). */
export function copyText(quote: Quote): string {
  return `${quote.content} —— ${quote.author ?? ''}`;
}
