import { useLayoutEffect, useMemo, useRef, useState, type ReactElement } from 'react';
import externalLinkNode from 'lucide-node:external-link';
import loaderCircleNode from 'lucide-node:loader-circle';
import { useCopyFeedback } from '../../../shell/CopyFeedback';
import { createIcon } from '../../../shell/icons/createIcon';
import { Quote as QuoteIcon } from '../../../shell/icons';
import { Calendar } from '../../../shell/icons/shared/calendar';
import { Search } from '../../../shell/icons/shared/search';
import { serviceAddress } from '../../../shell/serviceAddress';
import {
  QUOTE_FOOTER_TEXT,
  QUOTE_SEARCH_ADDRESS,
  QUOTE_SEARCH_REFERRAL,
  QUOTE_SERVICE_ADDRESS,
} from '../../../shell/settings';
import { readStored } from '../../../shell/storage';
import { DAILY_QUOTE_KEY } from '../../../shell/storageKeys';
import { CopyButton } from '../../common/CopyButton';
import type { Quote } from './DailyQuote.content';
import {
  copyText,
  fetchQuote,
  loadQuote,
  quoteRequestAddress,
  RELOAD_AFTER_SEARCH_MS,
  searchAddress,
  type QuoteLoadPorts,
} from './DailyQuote.logic';

const ExternalLink = createIcon('external-link', externalLinkNode);
const LoaderCircle = createIcon('loader-circle', loaderCircleNode);

export default function DailyQuote(): ReactElement {
  const [quote, setQuote] = useState<Quote | null>(null);
  const [busy, setBusy] = useState(false);
  const { copied, copy, reset: resetCopied } = useCopyFeedback();

  const ports = useMemo<QuoteLoadPorts>(
    () => ({
      setBusy: (on) => {
        setBusy(on);
        if (on) resetCopied();
      },
      show: setQuote,
      readRecord: () => readStored(DAILY_QUOTE_KEY),
      writeRecord: (json) => localStorage.setItem(DAILY_QUOTE_KEY, json),
      fetchQuote: (n) => fetchQuote(quoteRequestAddress(serviceAddress('quote', QUOTE_SERVICE_ADDRESS), n)),
      random: Math.random,
      now: () => new Date(),
      wait: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
      logError: (message, error) => console.error(message, error),
    }),
    [resetCopied],
  );

  // The first load starts before the first paint, so a stored quote of today shows at once and a
  // request shows the busy view from the start. A strict-mode remount does not start a second one.
  const started = useRef(false);
  useLayoutEffect(() => {
    if (started.current) return;
    started.current = true;
    void loadQuote(false, ports);
  }, [ports]);

  const openExplanation = () => {
    if (!quote) return;
    window.open(searchAddress(QUOTE_SEARCH_ADDRESS, QUOTE_SEARCH_REFERRAL, quote), '_blank');
    // Leaving the tool does not cancel this: the next quote is still fetched and stored for the day.
    setTimeout(() => void loadQuote(true, ports), RELOAD_AFTER_SEARCH_MS);
  };

  const copyQuote = () => {
    if (quote) copy(copyText(quote));
  };

  return (
    <div className="mx-auto max-w-4xl">
      <div className="relative overflow-hidden rounded-3xl border border-slate-100 bg-white px-6 pb-12 pt-10 text-center shadow-sm md:px-12">
        <div className="absolute inset-x-0 top-0 h-2 bg-gradient-to-r from-sky-400 to-blue-500" />
        <QuoteIcon size={120} className="pointer-events-none absolute left-4 top-6 rotate-180 text-sky-50" />
        {/* Below 1,024 px it sits lower and further right, half out of the card, clear of the buttons. */}
        <QuoteIcon
          size={120}
          className="pointer-events-none absolute -bottom-6 -right-8 text-sky-50 lg:bottom-6 lg:right-4"
        />

        <div className="relative">
          <h2 className="flex items-center justify-center gap-3 text-2xl font-bold text-slate-800">
            <span className="rounded-xl bg-sky-100 p-2 text-sky-600">
              <Calendar size={24} />
            </span>
            每日一言
          </h2>
          <p className="mt-2 text-sm text-slate-500">每天一句正能量，温暖你的心灵</p>

          <div className="my-8 flex min-h-[240px] flex-col items-center justify-center" data-testid="quote-area">
            {busy ? (
              <div className="flex animate-pulse flex-col items-center gap-4 text-slate-300">
                <LoaderCircle size={40} className="animate-spin" />
                <p>正在寻找灵感...</p>
              </div>
            ) : (
              quote && (
                <>
                  <div className="relative max-w-2xl px-8">
                    <span className="absolute -top-6 left-0 font-serif text-6xl leading-none text-sky-200">“</span>
                    <p className="font-serif text-2xl leading-relaxed text-slate-800 md:text-3xl">{quote.content}</p>
                    {/* Under the text's last line, so that it never covers the closing "。". */}
                    <span className="absolute right-0 top-full font-serif text-6xl leading-none text-sky-200">”</span>
                  </div>
                  {quote.author && (
                    <div className="mt-8 flex items-center gap-3">
                      <span className="h-px w-8 bg-slate-300" />
                      <span className="text-sm text-slate-500">{quote.author}</span>
                      <span className="h-px w-8 bg-slate-300" />
                    </div>
                  )}
                </>
              )
            )}
          </div>

          <div className="flex flex-wrap items-center justify-center gap-4">
            <button
              type="button"
              title="查看详解并切换下一句"
              disabled={!quote || busy}
              onClick={openExplanation}
              className="flex items-center gap-2 rounded-full border border-slate-200 bg-white px-6 py-2.5 font-medium text-slate-700 shadow-sm transition-colors hover:border-sky-300 hover:text-sky-600 disabled:cursor-not-allowed disabled:opacity-50"
            >
              <Search size={18} />
              详解
              <ExternalLink size={14} className="opacity-50" />
            </button>
            <CopyButton
              copied={copied}
              onCopy={copyQuote}
              iconSize={16}
              label="复制"
              className="flex items-center gap-2 rounded-full bg-slate-100 px-6 py-2.5 font-medium text-slate-600 transition-colors hover:bg-slate-200"
              copiedClassName="flex items-center gap-2 rounded-full bg-green-50 px-6 py-2.5 font-medium text-green-600 transition-colors"
            />
          </div>
        </div>

        <p className="absolute inset-x-0 bottom-3 text-[10px] text-slate-300">{busy ? 'Updating...' : QUOTE_FOOTER_TEXT}</p>
      </div>
    </div>
  );
}
