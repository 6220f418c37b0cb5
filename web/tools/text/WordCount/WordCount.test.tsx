import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeClipboard, letPasteIn, pasteInto } from '../../../testing/clipboard';
import WordCount from './WordCount';

const editor = () => screen.getByPlaceholderText('在此输入或粘贴需要统计的文本...') as HTMLTextAreaElement;
const copyButton = () => screen.getByTitle('复制');
const copyIconName = () => copyButton().querySelector('svg')?.classList[1];
const type = (text: string) => fireEvent.change(editor(), { target: { value: text } });

// total/noSpace/chinese/english/number/lines/paragraphs as the view shows them.
function shownFigures(): string {
  const tile = (label: string) => screen.getByText(label).nextElementSibling!.textContent;
  const paragraphs = screen.getByText('有效段落:').nextElementSibling!.textContent;
  return [
    ...['总字符数', '不含空格', '中文字数', '英文单词', '数字个数', '行数'].map(tile),
    paragraphs,
  ].join('/');
}
const shownTotal = () => screen.getByText('当前总字符数').previousElementSibling!.textContent;

describe('WordCount', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('opens with every figure 0, an unfocused empty editor and the copy button disabled', () => {
    render(<WordCount />);
    expect(shownFigures()).toBe('0/0/0/0/0/0/0');
    expect(shownTotal()).toBe('0');
    expect(editor()).not.toHaveFocus();
    expect(copyButton()).toBeDisabled();
  });

  it.each([
    [' ', '1/0/0/0/0/1/0'],
    ['Hello World!\n\u4f60\u597d\uff0c\u4e16\u754c\u3002\n\n123 abc', '28/23/4/3/1/4/3'],
    ['a\r\nb', '3/2/0/2/0/2/2'],
    ['a\rb', '3/2/0/2/0/2/2'],
  ])('counts %j live as it is typed', (text, figures) => {
    render(<WordCount />);
    type(text);
    expect(shownFigures()).toBe(figures);
    expect(shownTotal()).toBe(figures.split('/')[0]);
    expect(copyButton()).toBeEnabled();
  });

  it('copies the whole text; clearing keeps the check icon on the disabled button until the timer ends', () => {
    const clipboard = installFakeClipboard();
    render(<WordCount />);
    type('  two\nlines ');
    fireEvent.click(copyButton());
    expect(clipboard.text).toBe('  two\nlines ');
    expect(copyIconName()).toBe('lucide-check');

    act(() => vi.advanceTimersByTime(1500));
    fireEvent.click(copyButton());
    fireEvent.click(screen.getByTitle('清空'));
    expect(editor().value).toBe('');
    expect(shownFigures()).toBe('0/0/0/0/0/0/0');
    expect(copyButton()).toBeDisabled();
    expect(copyIconName()).toBe('lucide-check');

    // The first press's timer ends the copied state; the second press does not lengthen it.
    act(() => vi.advanceTimersByTime(499));
    expect(copyIconName()).toBe('lucide-check');
    act(() => vi.advanceTimersByTime(1));
    expect(copyIconName()).toBe('lucide-copy');
  });

  it('shows the copied state even when the clipboard write fails', async () => {
    const clipboard = installFakeClipboard();
    clipboard.writeText.mockRejectedValueOnce(new Error('denied'));
    render(<WordCount />);
    type('abc');
    fireEvent.click(copyButton());
    await act(async () => {});
    expect(clipboard.writeText).toHaveBeenCalledWith('abc');
    expect(copyIconName()).toBe('lucide-check');
  });

  it('says that it is working from the start of a large paste until the pasted text is counted', () => {
    render(<WordCount />);
    const working = () => screen.queryByRole('status')?.textContent ?? null;
    const pasted = '中国，hello 12\r\n'.repeat(10_000);
    // Said before the text goes in, so that it is drawn before the seconds that takes.
    expect(pasteInto(editor(), pasted).defaultPrevented).toBe(true);
    expect(working()).toBe('处理中...');
    expect(shownTotal()).toBe('0');

    letPasteIn();
    expect(editor().value).toBe(pasted.replace(/\r\n/g, '\n'));
    expect(shownTotal()).toBe(String(12 * 10_000));
    expect(working()).toBeNull();

    // Typing shows no sign.
    type('abc');
    expect(working()).toBeNull();
  });
});
