import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { freshIds, keepUniqueRecords, useLocalHistory, type HistoryRecord } from './LocalHistory';
import { RANDOM_NUMBER_HISTORY_KEY } from './storageKeys';

interface NumberRecord extends HistoryRecord {
  value: string;
}

function History() {
  const history = useLocalHistory<NumberRecord>({
    storageKey: RANDOM_NUMBER_HISTORY_KEY,
    loadErrorLog: 'Failed to load history',
    clearQuestion: '确认清空所有历史记录吗？',
  });
  return (
    <div>
      <ul>
        {history.records.map((record, index) => (
          <li key={index}>
            {record.value}
            <button onClick={() => history.remove(record.id)}>删除 {record.value}</button>
          </li>
        ))}
      </ul>
      <button onClick={() => history.add({ id: 9, timestamp: 9, value: 'new' }, { id: 8, timestamp: 9, value: 'next' })}>
        add
      </button>
      <button onClick={() => void history.clearAll()}>清空全部</button>
    </div>
  );
}

const shown = () => screen.queryAllByRole('listitem', { hidden: true }).map((item) => item.firstChild!.textContent);
const stored = [
  { id: 3, timestamp: 3, value: 'c' },
  { id: 2, timestamp: 2, value: 'b' },
  { id: 3, timestamp: 1, value: 'a' },
];

afterEach(() => {
  vi.restoreAllMocks();
});

describe('useLocalHistory', () => {
  it('stores [] at once on a first run', () => {
    render(<History />);
    expect(shown()).toEqual([]);
    expect(localStorage.getItem(RANDOM_NUMBER_HISTORY_KEY)).toBe('[]');
  });

  it.each([
    ['not JSON', '[{"id":1', true],
    ['JSON that is not a list', '{"id":1,"value":"x"}', false],
    ['an empty text', '', false],
  ])('opens empty with %s stored and replaces it with []', (_, value, logged) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.setItem(RANDOM_NUMBER_HISTORY_KEY, value);
    render(<History />);
    expect(shown()).toEqual([]);
    expect(localStorage.getItem(RANDOM_NUMBER_HISTORY_KEY)).toBe('[]');
    if (logged) expect(errors).toHaveBeenCalledWith('Failed to load history', expect.any(SyntaxError));
    else expect(errors).not.toHaveBeenCalled();
  });

  it('keeps a readable list, adds in front and deletes every record with the same id', () => {
    localStorage.setItem(RANDOM_NUMBER_HISTORY_KEY, JSON.stringify(stored));
    render(<History />);
    expect(shown()).toEqual(['c', 'b', 'a']);
    expect(JSON.parse(localStorage.getItem(RANDOM_NUMBER_HISTORY_KEY)!)).toEqual(stored);

    fireEvent.click(screen.getByRole('button', { name: 'add', hidden: true }));
    expect(shown()).toEqual(['new', 'next', 'c', 'b', 'a']);
    fireEvent.click(screen.getByRole('button', { name: '删除 a', hidden: true }));
    expect(shown()).toEqual(['new', 'next', 'b']);
    expect(JSON.parse(localStorage.getItem(RANDOM_NUMBER_HISTORY_KEY)!).map((r: NumberRecord) => r.value)).toEqual(['new', 'next', 'b']);
  });

  it.each([
    ['Cancel', () => Promise.resolve(false), ['c', 'b', 'a']],
    ['a failed box', () => Promise.reject(new Error('no window')), ['c', 'b', 'a']],
    ['a non-boolean answer', () => Promise.resolve('yes'), ['c', 'b', 'a']],
    ['OK', () => Promise.resolve(true), []],
    ['OK from a plain browser confirm', () => true, []],
  ])('clear-all answered with %s', async (_, answer, expected) => {
    localStorage.setItem(RANDOM_NUMBER_HISTORY_KEY, JSON.stringify(stored));
    const confirm = vi.spyOn(window, 'confirm').mockImplementation(answer as () => boolean);
    render(<History />);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: '清空全部', hidden: true }));
    });
    expect(confirm).toHaveBeenCalledWith('确认清空所有历史记录吗？');
    expect(shown()).toEqual(expected);
    expect(JSON.parse(localStorage.getItem(RANDOM_NUMBER_HISTORY_KEY)!).length).toBe(expected.length);
  });

  it('clears what the list holds when the answer comes, not what it held when asked', async () => {
    localStorage.setItem(RANDOM_NUMBER_HISTORY_KEY, JSON.stringify(stored));
    let answer: (ok: boolean) => void = () => undefined;
    vi.spyOn(window, 'confirm').mockImplementation((() => new Promise((resolve) => (answer = resolve))) as never);
    render(<History />);
    fireEvent.click(screen.getByRole('button', { name: '清空全部', hidden: true }));
    fireEvent.click(screen.getByRole('button', { name: 'add', hidden: true }));
    expect(shown()).toHaveLength(5);
    await act(async () => answer(true));
    expect(shown()).toEqual([]);
  });

  it('keeps working when storage refuses writes', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    render(<History />);
    fireEvent.click(screen.getByRole('button', { name: 'add', hidden: true }));
    expect(shown()).toEqual(['new', 'next']);
  });
});

describe('unique ids', () => {
  const at = (...ids: number[]) => ids.map((id) => ({ id, timestamp: id }));

  it.each([
    ['an empty list', at(), 3, 1000, [1000, 1001, 1002]],
    ['older records', at(999, 500), 1, 1000, [1000]],
    ['a record made in the same millisecond', at(1000), 1, 1000, [1001]],
    ['a batch made a millisecond before', at(1009, 1008, 1000), 2, 1001, [1010, 1011]],
    ['a clock that went back', at(5000), 1, 1000, [5001]],
  ])('freshIds after %s', (_, records, count, now, expected) => {
    expect(freshIds(records, count, now)).toEqual(expected);
  });

  const isNumberRecord = (value: unknown): value is NumberRecord =>
    typeof value === 'object' && value !== null && Number.isFinite((value as NumberRecord).id);

  it.each([
    ['unique ids as they are', [{ id: 2, v: 'b' }, { id: 1, v: 'a' }], [2, 1]],
    ['a repeated id renamed above the largest', [{ id: 5, v: 'c' }, { id: 5, v: 'b' }, { id: 3, v: 'a' }, { id: 3 }], [5, 6, 3, 7]],
    ['entries that are not records left out', [{ id: 5 }, null, 'text', { id: 'x' }, { id: 4 }], [5, 4]],
  ])('keepUniqueRecords keeps %s', (_, stored, ids) => {
    expect(keepUniqueRecords(stored, isNumberRecord).map((record) => record.id)).toEqual(ids);
  });

  function PreparedHistory() {
    const history = useLocalHistory<NumberRecord>({
      storageKey: RANDOM_NUMBER_HISTORY_KEY,
      loadErrorLog: 'Failed to load history',
      clearQuestion: '确认清空所有历史记录吗？',
      prepare: (list) => keepUniqueRecords(list, isNumberRecord),
    });
    return (
      <ul>
        {history.records.map((record) => (
          <li key={record.id}>
            <button onClick={() => history.remove(record.id)}>删除 {record.value}</button>
          </li>
        ))}
      </ul>
    );
  }

  it('loads a list stored with a repeated id so that one delete removes one record', () => {
    localStorage.setItem(RANDOM_NUMBER_HISTORY_KEY, JSON.stringify([...stored, 7]));
    render(<PreparedHistory />);
    expect(JSON.parse(localStorage.getItem(RANDOM_NUMBER_HISTORY_KEY)!)).toEqual([stored[0], stored[1], { ...stored[2], id: 4 }]);
    fireEvent.click(screen.getByRole('button', { name: '删除 c', hidden: true }));
    expect(JSON.parse(localStorage.getItem(RANDOM_NUMBER_HISTORY_KEY)!)).toEqual([stored[1], { ...stored[2], id: 4 }]);
  });

  it('opens empty when reading storage throws', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    render(<PreparedHistory />);
    expect(screen.queryAllByRole('listitem', { hidden: true })).toEqual([]);
  });
});
