import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeClipboard } from '../../../testing/clipboard';
import TextCaseConverter from './TextCaseConverter';

const input = () => screen.getByLabelText('输入文本') as HTMLTextAreaElement;
const result = () => screen.getByPlaceholderText('转换后的结果将显示在这里...') as HTMLTextAreaElement;
const press = (caption: string) => fireEvent.click(screen.getByRole('button', { name: caption }));
const type = (text: string) => fireEvent.change(input(), { target: { value: text } });
const copyButton = () => screen.getByRole('button', { name: /复制结果|已复制/ });

describe('TextCaseConverter', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('opens with both areas empty, the result read-only and the copy button disabled', () => {
    render(<TextCaseConverter />);
    expect(input().value).toBe('');
    expect(input()).not.toHaveFocus();
    expect(result().value).toBe('');
    expect(result()).toHaveAttribute('readonly');
    expect(copyButton()).toBeDisabled();
    expect(copyButton()).toHaveTextContent('复制结果');
  });

  it.each([
    ['全部大写', 'HELLO WORLD. OK'],
    ['全部小写', 'hello world. ok'],
    ['首字母大写', 'HEllo World. Ok'],
    ['句首大写', 'Hello world. Ok'],
    ['反转大小写', 'heLLO WORLD. OK'],
  ])('%s converts the input on the press', (caption, expected) => {
    render(<TextCaseConverter />);
    type('HEllo world. ok');
    expect(result().value).toBe('');
    press(caption);
    expect(result().value).toBe(expected);
    expect(input().value).toBe('HEllo world. ok');
  });

  it('keeps an old result while typing, copies that result, and an empty input empties the result', () => {
    const clipboard = installFakeClipboard();
    render(<TextCaseConverter />);
    type('abc');
    press('全部大写');
    type('something else');
    expect(result().value).toBe('ABC');
    fireEvent.click(copyButton());
    expect(clipboard.text).toBe('ABC');

    type('');
    press('全部小写');
    expect(result().value).toBe('');
    expect(copyButton()).toBeDisabled();
  });

  it('a text of only whitespace converts to itself and can be copied', () => {
    render(<TextCaseConverter />);
    type(' \t\n');
    press('句首大写');
    expect(result().value).toBe(' \t\n');
    expect(copyButton()).toBeEnabled();
  });

  it('clear empties both texts but leaves the copied state to its 2,000 ms timer', () => {
    installFakeClipboard();
    render(<TextCaseConverter />);
    type('x');
    press('全部大写');
    fireEvent.click(copyButton());
    expect(copyButton()).toHaveTextContent('已复制');
    expect(copyButton().querySelector('svg')).toHaveClass('lucide-check');

    act(() => vi.advanceTimersByTime(500));
    press('清空');
    expect([input().value, result().value]).toEqual(['', '']);
    expect(copyButton()).toBeDisabled();
    expect(copyButton()).toHaveTextContent('已复制');

    act(() => vi.advanceTimersByTime(1500));
    expect(copyButton()).toHaveTextContent('复制结果');
    expect(copyButton().querySelector('svg')).toHaveClass('lucide-copy');
  });
});
