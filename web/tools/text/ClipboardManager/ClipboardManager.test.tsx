import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CLIPBOARD_HISTORY_KEY } from '../../../shell/storageKeys';
import { installFakeClipboard } from '../../../testing/clipboard';
import ClipboardManager from './ClipboardManager';
import { CLEAR_ALL_QUESTION, EMPTY_READ_MESSAGE, formatTimeLabel, READ_FAILURE_MESSAGE } from './ClipboardManager.logic';

const field = () => screen.getByPlaceholderText('在此输入文本，或点击下方按钮粘贴...') as HTMLTextAreaElement;
const saveButton = () => screen.getByRole('button', { name: '保存记录' });
const type = (text: string) => fireEvent.change(field(), { target: { value: text } });
const stored = () => localStorage.getItem(CLIPBOARD_HISTORY_KEY);
const cards = () => screen.queryAllByRole('listitem');
const cardTexts = () => cards().map((card) => card.querySelector('p')!.textContent);
const copiedCards = () =>
  cards().map((card) => within(card).getByTitle('复制').querySelector('svg')!.classList.contains('lucide-check'));
const heading = () => screen.getByRole('heading', { name: /历史记录/ }).textContent;

function save(text: string) {
  type(text);
  fireEvent.click(saveButton());
}

/** Lets pending promise callbacks (clipboard read, confirm answer) run and their state updates land. */
const settle = () => act(async () => {});

const START = new Date(2024, 4, 6, 8, 30).getTime();

describe('ClipboardManager', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(START);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  describe('loading the stored list', () => {
    it('on first use shows the empty view and stores "[]" at once', () => {
      render(<ClipboardManager />);
      expect(stored()).toBe('[]');
      expect(heading()).toBe('历史记录 (0)');
      expect(screen.getByText('暂无剪贴板记录')).toBeInTheDocument();
      expect(screen.queryByRole('button', { name: '清空全部' })).toBeNull();
    });

    it('replaces a value that is not JSON by "[]" and logs the parse failure', () => {
      const log = vi.spyOn(console, 'error').mockImplementation(() => {});
      localStorage.setItem(CLIPBOARD_HISTORY_KEY, '[{"id":1,');
      render(<ClipboardManager />);
      expect(stored()).toBe('[]');
      expect(heading()).toBe('历史记录 (0)');
      expect(log).toHaveBeenCalledWith('Failed to load history', expect.any(SyntaxError));
    });

    it.each(['{"id":1,"text":"a","timestamp":1}', '"text"', '42', 'null'])(
      'counts the JSON value %s, which is not a list, as empty and replaces it',
      (value) => {
        localStorage.setItem(CLIPBOARD_HISTORY_KEY, value);
        render(<ClipboardManager />);
        expect(stored()).toBe('[]');
        expect(screen.getByText('暂无剪贴板记录')).toBeInTheDocument();
      },
    );

    it('shows only the entries of a stored list that are records, and keeps the others stored', () => {
      const value = '[{"id":1,"text":{"a":1},"timestamp":1},5,null,{"id":2,"text":"ok","timestamp":2},{"id":3}]';
      localStorage.setItem(CLIPBOARD_HISTORY_KEY, value);
      render(<ClipboardManager />);
      expect(cardTexts()).toEqual(['ok']);
      expect(heading()).toBe('历史记录 (1)');
      expect(stored()).toBe(value);
    });

    it('shows a stored list newest first with time labels and writes it back unchanged', () => {
      const older = new Date(2023, 11, 25, 23, 59).getTime();
      const newer = new Date(2024, 0, 5, 9, 3).getTime();
      const value = JSON.stringify([
        { id: newer, text: 'line one\n  <b>two</b>', timestamp: newer },
        { id: older, text: 'older', timestamp: older },
      ]);
      localStorage.setItem(CLIPBOARD_HISTORY_KEY, value);
      render(<ClipboardManager />);
      expect(stored()).toBe(value);
      expect(heading()).toBe('历史记录 (2)');
      expect(cardTexts()).toEqual(['line one\n  <b>two</b>', 'older']);
      expect(cards().map((card) => card.querySelector('span')!.textContent)).toEqual(['01/05 09:03', '12/25 23:59']);
      expect(screen.getByRole('button', { name: '清空全部' })).toBeInTheDocument();
    });
  });

  describe('saving', () => {
    it.each([
      ['', false],
      [' \t\n', false],
      ['\u3000\u00a0', false],
      ['\u200b', true],
      ['  word  ', true],
    ])('field %j: save enabled %s', (text, enabled) => {
      render(<ClipboardManager />);
      type(text);
      expect(saveButton().hasAttribute('disabled')).toBe(!enabled);
    });

    it('stores records untrimmed as compact JSON in the order id, text, timestamp and empties the field', () => {
      render(<ClipboardManager />);
      save('  word  ');
      expect(field().value).toBe('');
      expect(stored()).toBe(`[{"id":${START},"text":"  word  ","timestamp":${START}}]`);
      act(() => vi.advanceTimersByTime(60_000));
      save('word');
      expect(cardTexts()).toEqual(['word', '  word  ']);
      expect(stored()).toBe(
        `[{"id":${START + 60_000},"text":"word","timestamp":${START + 60_000}},` +
          `{"id":${START},"text":"  word  ","timestamp":${START}}]`,
      );
    });

    it('compares with the newest record only', () => {
      render(<ClipboardManager />);
      for (const text of ['a', 'b', 'a']) {
        save(text);
        act(() => vi.advanceTimersByTime(60_000));
      }
      expect(cardTexts()).toEqual(['a', 'b', 'a']);

      const before = stored();
      save('a');
      expect(stored()).toBe(before);
      expect(cardTexts()).toEqual(['a', 'b', 'a']);
      expect(cards()[0]!.querySelector('span')!.textContent).toBe(formatTimeLabel(START + 120_000));
      expect(field().value).toBe('');
    });
  });

  describe('reading the clipboard', () => {
    const read = async () => {
      fireEvent.click(screen.getByRole('button', { name: '读取剪贴板' }));
      await settle();
    };

    it.each([
      ['copied text', 'typed', 'copied text', null],
      ['', 'typed', 'typed', EMPTY_READ_MESSAGE],
      ['   ', 'typed', '   ', null],
    ])('clipboard %j over field %j leaves %j, saying %j', async (clipboardText, typed, expected, said) => {
      installFakeClipboard(clipboardText);
      const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
      render(<ClipboardManager />);
      type(typed);
      await read();
      expect(field().value).toBe(expected);
      expect(saveButton().hasAttribute('disabled')).toBe(expected.trim() === '');
      expect(screen.queryByRole('status')?.textContent ?? null).toBe(said);
      expect(alert).not.toHaveBeenCalled();
      expect(stored()).toBe('[]');
    });

    it('says an empty read only until the field changes or a read brings text', async () => {
      const clipboard = installFakeClipboard('');
      render(<ClipboardManager />);
      await read();
      expect(screen.getByRole('status').textContent).toBe(EMPTY_READ_MESSAGE);
      type('x');
      expect(screen.queryByRole('status')).toBeNull();

      await read();
      expect(screen.getByRole('status').textContent).toBe(EMPTY_READ_MESSAGE);
      clipboard.readText.mockResolvedValueOnce('copied');
      await read();
      expect(screen.queryByRole('status')).toBeNull();
      expect(field().value).toBe('copied');
    });

    it('reports a failed read once through the page alert and leaves the field', async () => {
      const clipboard = installFakeClipboard('never read');
      clipboard.readText.mockRejectedValueOnce(new DOMException('denied', 'NotAllowedError'));
      const alert = vi.spyOn(window, 'alert').mockImplementation(() => {});
      render(<ClipboardManager />);
      type('kept');
      await read();
      expect(alert).toHaveBeenCalledTimes(1);
      expect(alert).toHaveBeenCalledWith(READ_FAILURE_MESSAGE);
      expect(field().value).toBe('kept');
    });
  });

  describe('record actions', () => {
    const twoWithSameId = JSON.stringify([
      { id: 7, text: 'first', timestamp: 7 },
      { id: 9, text: 'middle', timestamp: 9 },
      { id: 7, text: 'last', timestamp: 7 },
    ]);

    it('copies a record and marks it for 1,500 ms from the earliest running copy', () => {
      const clipboard = installFakeClipboard();
      localStorage.setItem(CLIPBOARD_HISTORY_KEY, twoWithSameId);
      render(<ClipboardManager />);
      fireEvent.click(within(cards()[1]!).getByTitle('复制'));
      expect(clipboard.text).toBe('middle');
      expect(copiedCards()).toEqual([false, true, false]);

      act(() => vi.advanceTimersByTime(1000));
      fireEvent.click(within(cards()[0]!).getByTitle('复制'));
      expect(clipboard.text).toBe('first');
      // Records that share an id share the mark.
      expect(copiedCards()).toEqual([true, false, true]);
      act(() => vi.advanceTimersByTime(499));
      expect(copiedCards()).toEqual([true, false, true]);
      act(() => vi.advanceTimersByTime(1));
      expect(copiedCards()).toEqual([false, false, false]);
    });

    it('deletes every record with the id, without a question', () => {
      const confirm = vi.spyOn(window, 'confirm');
      localStorage.setItem(CLIPBOARD_HISTORY_KEY, twoWithSameId);
      render(<ClipboardManager />);
      fireEvent.click(within(cards()[2]!).getByTitle('删除'));
      expect(cardTexts()).toEqual(['middle']);
      expect(stored()).toBe('[{"id":9,"text":"middle","timestamp":9}]');
      expect(confirm).not.toHaveBeenCalled();
    });
  });

  describe('clear all', () => {
    const list = JSON.stringify([{ id: 1, text: 'x', timestamp: 1 }]);
    const clearAll = () => fireEvent.click(screen.getByRole('button', { name: '清空全部' }));

    it('waits for the host confirmation and empties the list only on OK', async () => {
      let answer: (ok: boolean) => void = () => {};
      const confirm = vi
        .spyOn(window, 'confirm')
        .mockImplementation(() => new Promise<boolean>((resolve) => (answer = resolve)) as unknown as boolean);
      localStorage.setItem(CLIPBOARD_HISTORY_KEY, list);
      render(<ClipboardManager />);
      clearAll();
      await settle();
      expect(confirm).toHaveBeenCalledWith(CLEAR_ALL_QUESTION);
      expect(cardTexts()).toEqual(['x']);

      answer(true);
      await settle();
      expect(stored()).toBe('[]');
      expect(heading()).toBe('历史记录 (0)');
      expect(screen.queryByRole('button', { name: '清空全部' })).toBeNull();
      expect(screen.getByText('暂无剪贴板记录')).toBeInTheDocument();
    });

    it.each([
      ['Cancel', () => Promise.resolve(false)],
      ['a failed box', () => Promise.reject(new Error('no dialog'))],
      ['Cancel in a plain page', () => false],
    ])('keeps every record on %s', async (_name, answer) => {
      vi.spyOn(window, 'confirm').mockImplementation(answer as () => boolean);
      localStorage.setItem(CLIPBOARD_HISTORY_KEY, list);
      render(<ClipboardManager />);
      clearAll();
      await settle();
      expect(cardTexts()).toEqual(['x']);
      expect(stored()).toBe(list);
    });
  });
});
