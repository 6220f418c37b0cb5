import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeClipboard } from '../../../testing/clipboard';
import BlessingGenerator from './BlessingGenerator';
import { blessingTexts } from './BlessingGenerator.content';

const shown = () => screen.getByTestId('blessing-text').textContent;
const pressed = () => screen.getAllByRole('button', { pressed: true }).map((button) => button.textContent);
const copyButton = () => screen.getByRole('button', { name: /复制/ });

describe('BlessingGenerator', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('shows the five occasions in order, each with its icon', () => {
    render(<BlessingGenerator />);
    const buttons = screen.getAllByRole('button').filter((button) => button.hasAttribute('aria-pressed'));
    expect(buttons.map((button) => button.textContent)).toEqual(['生日祝福', '节日庆典', '婚礼喜庆', '职场事业', '日常问候']);
    expect(buttons.map((button) => button.querySelector('svg')?.classList[1])).toEqual([
      'lucide-gift',
      'lucide-calendar',
      'lucide-heart',
      'lucide-briefcase',
      'lucide-coffee',
    ]);
  });

  it('opens on the first birthday greeting and copies it without its frame', () => {
    const clipboard = installFakeClipboard();
    render(<BlessingGenerator />);
    expect(pressed()).toEqual(['生日祝福']);
    expect(shown()).toBe('“ 祝你生日快乐，愿你每一天都充满阳光，笑容常在！ ”');
    fireEvent.click(copyButton());
    expect(clipboard.text).toBe('祝你生日快乐，愿你每一天都充满阳光，笑容常在！');
    expect(copyButton()).toHaveTextContent('已复制');
  });

  it('draws from the clicked occasion, and a draw ends the copied look at once', () => {
    installFakeClipboard();
    const random = vi.spyOn(Math, 'random');
    render(<BlessingGenerator />);
    fireEvent.click(copyButton());
    random.mockReturnValueOnce(0.5);
    fireEvent.click(screen.getByRole('button', { name: '婚礼喜庆' }));
    expect(pressed()).toEqual(['婚礼喜庆']);
    expect(shown()).toBe(`“ ${blessingTexts.wedding[9]} ”`);
    expect(copyButton()).toHaveTextContent(/^复制$/);

    random.mockReturnValueOnce(0);
    fireEvent.click(screen.getByRole('button', { name: '换一句' }));
    expect(shown()).toBe(`“ ${blessingTexts.wedding[0]} ”`);
    random.mockReturnValueOnce(0);
    fireEvent.click(screen.getByRole('button', { name: '婚礼喜庆' }));
    expect(shown()).toBe(`“ ${blessingTexts.wedding[0]} ”`);
  });

  it('a copy, a draw and a copy 500 ms after the first: the copied look ends 2,000 ms after the first', () => {
    installFakeClipboard();
    render(<BlessingGenerator />);
    fireEvent.click(copyButton());
    act(() => vi.advanceTimersByTime(250));
    fireEvent.click(screen.getByRole('button', { name: '换一句' }));
    act(() => vi.advanceTimersByTime(250));
    fireEvent.click(copyButton());
    act(() => vi.advanceTimersByTime(1499));
    expect(copyButton()).toHaveTextContent('已复制');
    act(() => vi.advanceTimersByTime(1));
    expect(copyButton()).toHaveTextContent(/^复制$/);
  });
});
