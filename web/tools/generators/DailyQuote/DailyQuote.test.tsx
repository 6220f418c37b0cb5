import { act, fireEvent, render, screen } from '@testing-library/react';
import { StrictMode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeClipboard } from '../../../testing/clipboard';
import DailyQuote from './DailyQuote';
import { DAILY_QUOTE_KEY } from '../../../shell/storageKeys';
import { cacheRecordJson, todayText } from './DailyQuote.logic';

const explainButton = () => screen.getByRole('button', { name: /详解/ });
const copyButton = () => screen.getByRole('button', { name: /复制/ });
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const answer = (body: unknown) => ({ ok: true, status: 200, text: async () => JSON.stringify(body) }) as unknown as Response;

describe('DailyQuote', () => {
  let fetchMock: ReturnType<typeof vi.fn<typeof fetch>>;
  beforeEach(() => {
    vi.useFakeTimers();
    fetchMock = vi.fn<typeof fetch>(async () => answer({ content: '服务的话。' }));
    vi.stubGlobal('fetch', fetchMock);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.useRealTimers();
  });

  it('shows the stored quote of today in its first frame, without a request or the busy view', () => {
    localStorage.setItem(DAILY_QUOTE_KEY, cacheRecordJson(todayText(new Date()), { content: '今天的话。', author: '佚名' }));
    render(<DailyQuote />);
    expect(screen.getByText('今天的话。')).toBeInTheDocument();
    expect(screen.getByText('佚名')).toBeInTheDocument();
    expect(screen.queryByText('正在寻找灵感...')).toBeNull();
    expect(explainButton()).toBeEnabled();
    expect(fetchMock).not.toHaveBeenCalled();
  });

  it('asks the service once under strict mode, whose effects run twice', async () => {
    render(
      <StrictMode>
        <DailyQuote />
      </StrictMode>,
    );
    await advance(0);
    expect(screen.getByText('服务的话。')).toBeInTheDocument();
    expect(fetchMock).toHaveBeenCalledOnce();
  });

  it('fetches while busy, copies nothing before the first quote, then copies the quote with an empty author', async () => {
    const clipboard = installFakeClipboard();
    let release: (response: Response) => void = () => undefined;
    fetchMock.mockImplementationOnce(() => new Promise<Response>((resolve) => (release = resolve)));
    render(<DailyQuote />);
    expect(screen.getByText('正在寻找灵感...')).toBeInTheDocument();
    expect(screen.getByText('Updating...')).toBeInTheDocument();
    expect(explainButton()).toBeDisabled();
    fireEvent.click(copyButton());
    expect(clipboard.writeText).not.toHaveBeenCalled();
    expect(copyButton()).toHaveTextContent(/^复制$/);

    await act(async () => release(answer({ content: 7, text: '只有文字。' })));
    expect(screen.getByText('只有文字。')).toBeInTheDocument();
    expect(screen.getByText('tollen.example')).toBeInTheDocument();
    expect(JSON.parse(localStorage.getItem(DAILY_QUOTE_KEY)!)).toEqual({ date: todayText(new Date()), quote: { content: '只有文字。' } });
    fireEvent.click(copyButton());
    expect(clipboard.text).toBe('只有文字。 —— ');
    expect(copyButton()).toHaveTextContent('已复制');
  });

  it('详解 opens the search page, and 500 ms later a new quote replaces the day\'s record even after leaving', async () => {
    const clipboard = installFakeClipboard();
    const open = vi.spyOn(window, 'open').mockReturnValue(null);
    const view = render(<DailyQuote />);
    await advance(0);
    expect(screen.getByText('服务的话。')).toBeInTheDocument();
    fetchMock.mockResolvedValueOnce(answer({ content: '下一句。' }));

    fireEvent.click(explainButton());
    expect(open).toHaveBeenCalledOnce();
    const [address, target] = open.mock.calls[0];
    expect(target).toBe('_blank');
    expect(String(address)).toMatch(/^https:\/\/[^/]+\/\?s=[^&]+&referrer_s=[^&]+&et=&q=%E6%9C%8D%E5%8A%A1%E7%9A%84%E8%AF%9D%E3%80%82%20$/);
    await advance(499);
    expect(fetchMock).toHaveBeenCalledOnce();
    expect(explainButton()).toBeEnabled();

    view.unmount();
    await advance(1);
    expect(fetchMock).toHaveBeenCalledTimes(2);
    await advance(0);
    expect(JSON.parse(localStorage.getItem(DAILY_QUOTE_KEY)!).quote).toEqual({ content: '下一句。' });
    expect(clipboard.writeText).not.toHaveBeenCalled();
  });

  it('while a later load is busy, copies the quote shown before it', async () => {
    const clipboard = installFakeClipboard();
    vi.spyOn(window, 'open').mockReturnValue(null);
    render(<DailyQuote />);
    await advance(0);
    fetchMock.mockImplementationOnce(() => new Promise<Response>(() => undefined));
    fireEvent.click(explainButton());
    await advance(500);
    expect(screen.getByText('正在寻找灵感...')).toBeInTheDocument();
    expect(explainButton()).toBeDisabled();
    fireEvent.click(copyButton());
    expect(clipboard.text).toBe('服务的话。 —— ');
  });
});
