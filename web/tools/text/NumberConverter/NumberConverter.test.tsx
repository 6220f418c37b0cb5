import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeClipboard } from '../../../testing/clipboard';
import NumberConverter from './NumberConverter';
import { OUT_OF_RANGE_MESSAGE } from './NumberConverter.logic';

const field = () => screen.getByLabelText('输入金额/数字') as HTMLInputElement;
const result = () => screen.getByTestId('amount-result').querySelector('p')!.textContent;
const copyButton = () => screen.queryByTitle('复制结果');
const copyIconName = () => copyButton()?.querySelector('svg')?.classList[1];

const report = (text: string) => fireEvent.change(field(), { target: { value: text } });

describe('NumberConverter', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('opens waiting, with an empty field that does not take the focus and no copy button', () => {
    render(<NumberConverter />);
    expect(field().value).toBe('');
    expect(field()).not.toHaveFocus();
    expect(field()).toHaveAttribute('placeholder', '例如: 1234.56');
    expect(result()).toBe('等待输入...');
    expect(copyButton()).toBeNull();
  });

  it('converts live as the field reports, and falls back to waiting on an empty report', () => {
    render(<NumberConverter />);
    const seen: [string, string | null][] = [];
    for (const text of ['1', '', '1.5', '', '-5', '1e3', '']) {
      report(text);
      seen.push([text, copyButton() === null ? null : result()]);
    }
    expect(seen).toEqual([
      ['1', '壹元整'],
      ['', null],
      ['1.5', '壹元伍角'],
      ['', null],
      ['-5', '欠伍元整'],
      ['1e3', '壹仟元整'],
      ['', null],
    ]);
    expect(result()).toBe('等待输入...');
  });

  it('shows the waiting text while the field holds no whole number, and keeps what was typed', () => {
    render(<NumberConverter />);
    const seen: [string, string, string | null][] = [];
    for (const typed of ['1', '1.', '1.5', '+', '+1', '1 ', '-', '-5', '-5e', '-5e2', 'abc', '']) {
      report(typed);
      seen.push([typed, field().value, copyButton() === null ? null : result()]);
    }
    expect(seen).toEqual([
      ['1', '1', '壹元整'],
      ['1.', '1.', null],
      ['1.5', '1.5', '壹元伍角'],
      ['+', '+', null],
      ['+1', '+1', null],
      ['1 ', '1 ', null],
      ['-', '-', null],
      ['-5', '-5', '欠伍元整'],
      ['-5e', '-5e', null],
      ['-5e2', '-5e2', '欠伍佰元整'],
      ['abc', 'abc', null],
      ['', '', null],
    ]);
    expect(result()).toBe('等待输入...');
  });

  it('shows the range message instead of a cut result for an integer part of 10^12 or more', () => {
    const clipboard = installFakeClipboard();
    render(<NumberConverter />);
    report('1234567890123');
    expect(result()).toBe(OUT_OF_RANGE_MESSAGE);
    fireEvent.click(copyButton()!);
    expect(clipboard.text).toBe(OUT_OF_RANGE_MESSAGE);
  });

  it('copies the shown text and shows the check icon for 2,000 ms from the first press', () => {
    const clipboard = installFakeClipboard();
    render(<NumberConverter />);
    report('1');
    expect(copyIconName()).toBe('lucide-copy');

    fireEvent.click(copyButton()!);
    expect(clipboard.text).toBe('壹元整');
    expect(copyIconName()).toBe('lucide-check');

    act(() => vi.advanceTimersByTime(1000));
    fireEvent.click(copyButton()!);
    // A new result does not reset the copied state.
    report('10');
    expect(result()).toBe('壹拾元整');
    act(() => vi.advanceTimersByTime(990));
    expect(copyIconName()).toBe('lucide-check');
    act(() => vi.advanceTimersByTime(20));
    expect(copyIconName()).toBe('lucide-copy');
  });

  it('shows the capital numeral chart', () => {
    render(<NumberConverter />);
    expect(screen.getByText('大写对照表')).toBeInTheDocument();
    expect(screen.getByText('基础数字 (0-10)')).toBeInTheDocument();
    const cells = (title: string) =>
      Array.from(screen.getByText(title).nextElementSibling!.children, (cell) => cell.textContent);
    expect(cells('基础数字 (0-10)')).toEqual(['0零', '1壹', '2贰', '3叁', '4肆', '5伍', '6陆', '7柒', '8捌', '9玖', '10拾']);
    expect(cells('单位')).toEqual(['100佰', '1000仟', '1万万', '1亿亿']);
  });
});
