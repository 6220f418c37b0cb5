import { act, fireEvent, render, screen } from '@testing-library/react';
import { pinyin } from 'pinyin-pro';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeClipboard, letPasteIn, pasteInto } from '../../../testing/clipboard';
import { loadedPinyin, loadPinyin } from './pinyinDictionary';
import TextPinyin from './TextPinyin';
import { toPinyin, type PinyinOf } from './TextPinyin.logic';

vi.mock('pinyin-pro', async (importOriginal) => {
  const actual = await importOriginal<typeof import('pinyin-pro')>();
  return { ...actual, pinyin: vi.fn(actual.pinyin) };
});

// The real loader, held back or failed in the tests of the view before its converter has come.
vi.mock('./pinyinDictionary', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./pinyinDictionary')>();
  return { loadPinyin: vi.fn(actual.loadPinyin), loadedPinyin: vi.fn(actual.loadedPinyin) };
});

const convert = vi.mocked(pinyin);

/** Lets the page draw `count` frames. */
const drawFrames = (count: number) => {
  for (let frame = 0; frame < count; frame += 1) act(() => vi.advanceTimersToNextFrame());
};

/** Renders the tool, draws it and lets its converter come, as it has by the time a user types. */
async function renderTool() {
  render(<TextPinyin />);
  drawFrames(2);
  await act(() => loadPinyin());
}

const ZHONG_GUO = 'zh\u014dng gu\u00f3'; // zhōng guó
const ZHONG_GUO_LINES = 'zh\u014dng \n gu\u00f3';

const input = () => screen.getByPlaceholderText('请输入中文汉字...') as HTMLTextAreaElement;
const type = (text: string) => fireEvent.change(input(), { target: { value: text } });
const resultArea = () => screen.getByTestId('pinyin-result');
const copyButton = () => screen.getByTitle('复制结果') as HTMLButtonElement;
const copyIcon = () => copyButton().querySelector('svg')!.classList[1];
const button = (caption: string) => screen.getByRole('button', { name: caption });
const chosen = (group: string) =>
  [...screen.getByRole('group', { name: group }).querySelectorAll('button')]
    .filter((option) => option.className.includes('border-emerald-500'))
    .map((option) => option.textContent);

describe('TextPinyin', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    convert.mockClear();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('opens empty and waiting, with the first option of each row chosen and copying disabled', async () => {
    await renderTool();
    expect(input().value).toBe('');
    expect(input()).not.toHaveFocus();
    expect(input()).not.toHaveAttribute('maxlength');
    expect(resultArea()).toHaveTextContent('等待输入...');
    expect(chosen('声调样式')).toEqual(['带声调 (h\u00e0n)']);
    expect(chosen('拼音间距')).toEqual(['空格隔开']);
    expect(copyButton()).toBeDisabled();
    expect(copyIcon()).toBe('lucide-copy');
    expect(screen.getByText('汉字转拼音')).toBeInTheDocument();
    expect(convert).not.toHaveBeenCalled();
  });

  it('converts live on every edit and every change of tone style or spacing', async () => {
    await renderTool();
    const seen: string[] = [];
    type('中国');
    seen.push(resultArea().textContent!);
    fireEvent.click(button('数字声调 (han4)'));
    seen.push(resultArea().textContent!);
    fireEvent.click(button('紧凑无缝'));
    seen.push(resultArea().textContent!);
    fireEvent.click(button('无声调 (han)'));
    seen.push(resultArea().textContent!);
    type('中国人');
    seen.push(resultArea().textContent!);
    fireEvent.click(button('空格隔开'));
    seen.push(resultArea().textContent!);
    expect(seen).toEqual([ZHONG_GUO, 'zhong1 guo2', 'zhong1guo2', 'zhongguo', 'zhongguoren', 'zhong guo ren']);
    expect(chosen('声调样式')).toEqual(['无声调 (han)']);
    expect(chosen('拼音间距')).toEqual(['空格隔开']);
  });

  it('converts a long text once typing pauses, and shows only the result of the latest text', async () => {
    await renderTool();
    type('中国');
    const first = '中国，hello\n'.repeat(12_000);
    const second = `${first}好`;
    type(first);
    act(() => vi.advanceTimersByTime(200));
    type(second);
    expect(resultArea()).toHaveTextContent(ZHONG_GUO);
    act(() => vi.advanceTimersByTime(250));
    expect(resultArea()).toHaveTextContent(ZHONG_GUO);
    act(() => vi.runAllTimers());
    expect(resultArea().textContent).toBe(toPinyin(pinyin, second, 'symbol', 'space'));

    // An option converts the long text again at once, without waiting for a pause.
    fireEvent.click(button('紧凑无缝'));
    act(() => vi.runAllTimers());
    expect(resultArea().textContent).toBe(toPinyin(pinyin, second, 'symbol', 'none'));
    type('');
    expect(resultArea()).toHaveTextContent('等待输入...');
  });

  it('says that it is working from the start of a large paste until the long text is converted', async () => {
    await renderTool();
    const working = () => screen.queryByRole('status')?.textContent ?? null;
    const pasted = '中国，hello\r\n'.repeat(12_000);
    // Said before the text goes in, so that it is drawn before the seconds that takes.
    expect(pasteInto(input(), pasted).defaultPrevented).toBe(true);
    expect(working()).toBe('处理中...');
    expect(input().value).toBe('');

    letPasteIn();
    const taken = pasted.replace(/\r\n/g, '\n');
    expect(input().value).toBe(taken);
    expect(working()).toBe('处理中...');
    expect(resultArea()).toHaveTextContent('等待输入...');

    act(() => vi.runAllTimers());
    expect(resultArea().textContent).toBe(toPinyin(pinyin, taken, 'symbol', 'space'));
    expect(working()).toBeNull();

    // A change of option converts the long text again, working meanwhile; a short text is converted at once.
    fireEvent.click(button('数字声调 (han4)'));
    expect(working()).toBe('处理中...');
    act(() => vi.runAllTimers());
    expect(working()).toBeNull();
    type('中国');
    expect(working()).toBeNull();
    expect(resultArea()).toHaveTextContent('zhong1 guo2');
  });

  it('does not convert again when the chosen option is pressed', async () => {
    await renderTool();
    type('中国');
    expect(convert).toHaveBeenCalledTimes(1);
    fireEvent.click(button('带声调 (h\u00e0n)'));
    fireEvent.click(button('空格隔开'));
    expect(convert).toHaveBeenCalledTimes(1);
    expect(resultArea()).toHaveTextContent(ZHONG_GUO);
  });

  it('clears the text but keeps the chosen options', async () => {
    await renderTool();
    fireEvent.click(button('数字声调 (han4)'));
    type('中国');
    fireEvent.click(button('清空输入'));
    expect(input().value).toBe('');
    expect(resultArea()).toHaveTextContent('等待输入...');
    expect(copyButton()).toBeDisabled();
    expect(chosen('声调样式')).toEqual(['数字声调 (han4)']);
    type('中');
    expect(resultArea()).toHaveTextContent('zhong1');
  });

  it('treats a blank as a result: no placeholder, copying enabled', async () => {
    const clipboard = installFakeClipboard();
    await renderTool();
    type(' ');
    expect(resultArea().textContent).toBe(' ');
    expect(copyButton()).toBeEnabled();
    fireEvent.click(copyButton());
    expect(clipboard.writeText).toHaveBeenCalledWith(' ');
  });

  it('copies the result exactly as held and shows the check for 2,000 ms from the first press', async () => {
    const clipboard = installFakeClipboard();
    await renderTool();
    type('中\n国');
    expect(resultArea().textContent).toBe(ZHONG_GUO_LINES);
    fireEvent.click(copyButton());
    expect(clipboard.writeText).toHaveBeenLastCalledWith(ZHONG_GUO_LINES);
    expect(copyIcon()).toBe('lucide-check');

    act(() => vi.advanceTimersByTime(1000));
    fireEvent.click(copyButton());
    act(() => vi.advanceTimersByTime(990));
    expect(copyIcon()).toBe('lucide-check');
    act(() => vi.advanceTimersByTime(20));
    expect(copyIcon()).toBe('lucide-copy');
  });

  it('keeps the check on a disabled button when the text is cleared right after copying', async () => {
    installFakeClipboard();
    await renderTool();
    type('中国');
    fireEvent.click(copyButton());
    fireEvent.click(button('清空输入'));
    expect(copyButton()).toBeDisabled();
    expect(copyIcon()).toBe('lucide-check');
    act(() => vi.advanceTimersByTime(2000));
    expect(copyIcon()).toBe('lucide-copy');
  });

  it('shows the copied state even when the clipboard write fails', async () => {
    const clipboard = installFakeClipboard();
    clipboard.writeText.mockRejectedValueOnce(new Error('denied'));
    await renderTool();
    type('中国');
    fireEvent.click(copyButton());
    expect(copyIcon()).toBe('lucide-check');
  });

  it('shows and copies the failure message when conversion throws, and converts again on the next change', async () => {
    const clipboard = installFakeClipboard();
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    convert.mockImplementationOnce(() => {
      throw new Error('broken');
    });
    await renderTool();
    type('中国');
    expect(resultArea()).toHaveTextContent('转换出错，请检查输入');
    expect(log).toHaveBeenCalledTimes(1);
    fireEvent.click(copyButton());
    expect(clipboard.writeText).toHaveBeenCalledWith('转换出错，请检查输入');
    fireEvent.click(button('紧凑无缝'));
    expect(resultArea()).toHaveTextContent('zh\u014dnggu\u00f3');
  });
});

describe('TextPinyin before its converter has come', () => {
  const working = () => screen.queryByRole('status')?.textContent ?? null;
  /** Renders the tool with its converter on its way; `arrive` brings it. */
  const renderWaiting = () => {
    let arrive: (pinyinOf: PinyinOf) => void = () => undefined;
    vi.mocked(loadedPinyin).mockReturnValueOnce(undefined);
    vi.mocked(loadPinyin).mockReturnValueOnce(new Promise((resolve) => (arrive = resolve)));
    render(<TextPinyin />);
    return { arrive: (pinyinOf: PinyinOf) => act(async () => arrive(pinyinOf)) };
  };

  beforeEach(() => {
    vi.useFakeTimers();
    convert.mockClear();
    vi.mocked(loadPinyin).mockClear();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('asks for the converter once it is drawn, says that it is working on what is typed, and converts the newest', async () => {
    const { arrive } = renderWaiting();
    expect(loadPinyin).not.toHaveBeenCalled();
    drawFrames(2);
    expect(loadPinyin).toHaveBeenCalledTimes(1);
    expect(resultArea()).toHaveTextContent('等待输入...');
    expect(working()).toBeNull();
    type('中');
    type('中国');
    fireEvent.click(button('数字声调 (han4)'));
    expect(working()).toBe('处理中...');
    expect(resultArea()).toHaveTextContent('等待输入...');
    expect(copyButton()).toBeDisabled();
    expect(loadPinyin).toHaveBeenCalledTimes(1);

    await arrive(convert);
    expect(resultArea().textContent).toBe('zhong1 guo2');
    expect(working()).toBeNull();
    expect(convert).toHaveBeenCalledTimes(1);
    type('中');
    expect(resultArea().textContent).toBe('zhong1');
  });

  it('converts a large paste taken in before its first frame in slices once the converter comes', async () => {
    const { arrive } = renderWaiting();
    const pasted = '中国，hello\n'.repeat(12_000);
    pasteInto(input(), pasted);
    letPasteIn();
    expect(loadPinyin).toHaveBeenCalledTimes(1);
    act(() => vi.runAllTimers());
    expect(input().value).toBe(pasted);
    expect(working()).toBe('处理中...');
    expect(resultArea()).toHaveTextContent('等待输入...');

    await arrive(convert);
    expect(working()).toBe('处理中...');
    act(() => vi.runAllTimers());
    expect(resultArea().textContent).toBe(toPinyin(pinyin, pasted, 'symbol', 'space'));
    expect(working()).toBeNull();
  });

  it('logs a failed load and loads again on the next change', async () => {
    const failure = new Error('module not found');
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.mocked(loadedPinyin).mockReturnValueOnce(undefined);
    vi.mocked(loadPinyin).mockRejectedValueOnce(failure);
    render(<TextPinyin />);
    drawFrames(2);
    await act(async () => undefined);
    expect(log).toHaveBeenCalledWith(failure);

    type('中国');
    await act(() => loadPinyin());
    expect(loadPinyin).toHaveBeenCalledTimes(3);
    expect(resultArea().textContent).toBe(ZHONG_GUO);
    expect(working()).toBeNull();
  });
});
