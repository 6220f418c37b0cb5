import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useCopyFeedback, useListCopyFeedback } from './CopyFeedback';

function SingleResult() {
  const { copied, copy, reset } = useCopyFeedback();
  return (
    <>
      <button onClick={() => copy('结果')}>{copied ? '已复制' : '复制'}</button>
      <button onClick={reset}>new result</button>
    </>
  );
}

function ListResults() {
  const { copiedKey, copy } = useListCopyFeedback<number>();
  return (
    <>
      {[1, 2].map((id) => (
        <button key={id} onClick={() => copy(`entry ${id}`, id)}>
          {copiedKey === id ? `${id} copied` : `${id}`}
        </button>
      ))}
    </>
  );
}

const writeText = vi.fn<(text: string) => Promise<void>>();

function setClipboard(clipboard: unknown) {
  Object.defineProperty(navigator, 'clipboard', { value: clipboard, configurable: true });
}

const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

beforeEach(() => {
  vi.useFakeTimers();
  writeText.mockReset().mockResolvedValue(undefined);
  setClipboard({ writeText });
});

afterEach(() => {
  vi.useRealTimers();
  setClipboard(undefined);
});

describe('useCopyFeedback', () => {
  it('ends the copied state 2,000 ms after the first of two copies 1,000 ms apart', () => {
    render(<SingleResult />);
    fireEvent.click(screen.getByRole('button', { name: /复制/, hidden: true }));
    expect(writeText).toHaveBeenCalledWith('结果');
    expect(screen.getByRole('button', { name: /复制/, hidden: true })).toHaveTextContent('已复制');
    advance(1000);
    fireEvent.click(screen.getByRole('button', { name: /复制/, hidden: true }));
    advance(999);
    expect(screen.getByRole('button', { name: /复制/, hidden: true })).toHaveTextContent('已复制');
    advance(1);
    expect(screen.getByRole('button', { name: /复制/, hidden: true })).toHaveTextContent(/^复制$/);
    // The second copy's timer is still running: it ends a copy made after the state had ended.
    fireEvent.click(screen.getByRole('button', { name: /复制/, hidden: true }));
    advance(1000);
    expect(screen.getByRole('button', { name: /复制/, hidden: true })).toHaveTextContent(/^复制$/);
  });

  it('a reset ends the copied state at once, and the first copy\'s timer still ends a later one', () => {
    render(<SingleResult />);
    const copyButton = () => screen.getByRole('button', { name: /复制/, hidden: true });
    fireEvent.click(copyButton());
    advance(500);
    fireEvent.click(screen.getByRole('button', { name: 'new result', hidden: true }));
    expect(copyButton()).toHaveTextContent(/^复制$/);
    advance(500);
    fireEvent.click(copyButton());
    expect(copyButton()).toHaveTextContent('已复制');
    advance(999);
    expect(copyButton()).toHaveTextContent('已复制');
    advance(1);
    expect(copyButton()).toHaveTextContent(/^复制$/);
  });

  it.each([
    ['no clipboard', undefined],
    ['a refused write', { writeText: () => Promise.reject(new DOMException('denied', 'NotAllowedError')) }],
    ['a throwing clipboard', { writeText: () => { throw new Error('broken'); } }],
  ])('shows the copied state with %s', (_, clipboard) => {
    setClipboard(clipboard);
    render(<SingleResult />);
    fireEvent.click(screen.getByRole('button', { name: /复制/, hidden: true }));
    expect(screen.getByRole('button', { name: /复制/, hidden: true })).toHaveTextContent('已复制');
  });
});

describe('useListCopyFeedback', () => {
  it('moves the mark from A to B and clears it when A\'s timer ends', () => {
    render(<ListResults />);
    fireEvent.click(screen.getByRole('button', { name: '1', hidden: true }));
    expect(writeText).toHaveBeenLastCalledWith('entry 1');
    expect(screen.getByRole('button', { name: '1 copied', hidden: true })).toBeInTheDocument();
    advance(1000);
    fireEvent.click(screen.getByRole('button', { name: '2', hidden: true }));
    expect(screen.queryByRole('button', { name: '1 copied', hidden: true })).toBeNull();
    expect(screen.getByRole('button', { name: '2 copied', hidden: true })).toBeInTheDocument();
    advance(499);
    expect(screen.getByRole('button', { name: '2 copied', hidden: true })).toBeInTheDocument();
    advance(1);
    expect(screen.getByRole('button', { name: '2', hidden: true })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: '1', hidden: true })).toBeInTheDocument();
  });

  it('a timer that ends after the view is gone does nothing', () => {
    const errors = vi.spyOn(console, 'error');
    const view = render(<ListResults />);
    fireEvent.click(screen.getByRole('button', { name: '1', hidden: true }));
    view.unmount();
    advance(1500);
    expect(errors).not.toHaveBeenCalled();
    errors.mockRestore();
  });
});
