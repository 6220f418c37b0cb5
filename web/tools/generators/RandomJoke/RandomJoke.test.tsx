import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeClipboard } from '../../../testing/clipboard';
import RandomJoke from './RandomJoke';
import { jokeList } from './RandomJoke.content';

const shown = () => screen.getByTestId('joke-text').textContent;
const copyButton = () => screen.getByRole('button', { name: /复制/ });
const another = () => fireEvent.click(screen.getByRole('button', { name: '再来一个' }));

describe('RandomJoke', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('copies the first joke as stored, and a new view shows the first joke again', () => {
    const clipboard = installFakeClipboard();
    const view = render(<RandomJoke />);
    expect(shown()).toBe(jokeList[0]);
    fireEvent.click(copyButton());
    expect(clipboard.text).toBe(jokeList[0]);
    vi.spyOn(Math, 'random').mockReturnValue(0.5);
    another();
    expect(shown()).toBe(jokeList[24]);
    view.unmount();
    render(<RandomJoke />);
    expect(shown()).toBe(jokeList[0]);
    expect(copyButton()).toHaveTextContent(/^复制$/);
  });

  it('copy at 0 ms, draw at 500 ms, copy at 1,000 ms: copied from 1,000 ms until 2,000 ms', () => {
    installFakeClipboard();
    render(<RandomJoke />);
    fireEvent.click(copyButton());
    act(() => vi.advanceTimersByTime(500));
    another();
    expect(copyButton()).toHaveTextContent(/^复制$/);
    act(() => vi.advanceTimersByTime(500));
    fireEvent.click(copyButton());
    act(() => vi.advanceTimersByTime(999));
    expect(copyButton()).toHaveTextContent('已复制');
    act(() => vi.advanceTimersByTime(1));
    expect(copyButton()).toHaveTextContent(/^复制$/);
  });
});
