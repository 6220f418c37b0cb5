import { fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeClipboard } from '../../../testing/clipboard';
import RandomNumberGenerator from './RandomNumberGenerator';
import { RANDOM_NUMBER_HISTORY_KEY } from '../../../shell/storageKeys';

const NOW = new Date(2024, 4, 6, 8, 30).getTime();
const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const type = (label: string, text: string) => fireEvent.change(field(label), { target: { value: text } });
const generate = () => fireEvent.click(screen.getByRole('button', { name: '开始生成' }));
const cards = () => screen.queryAllByRole('listitem');
const values = (card: HTMLElement) => [...card.querySelectorAll('.flex-wrap > span')].map((chip) => chip.textContent);
const stored = () => JSON.parse(localStorage.getItem(RANDOM_NUMBER_HISTORY_KEY) ?? 'null');

describe('RandomNumberGenerator', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
    installFakeClipboard();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  // Each change is what the engine's number field reports after a key: "" for a lone "-" or an emptied field.
  it('shows what is typed while the user types, draws with the value read from it, and tidies the field on leaving', () => {
    vi.spyOn(Math, 'random').mockReturnValue(0);
    render(<RandomNumberGenerator />);
    type('最小值', '');
    expect(field('最小值').value).toBe('');
    type('最小值', '-5');
    type('生成数量', '');
    expect(field('生成数量').value).toBe('');
    // An empty count reads as 1 for the draw, without changing the field.
    generate();
    expect(cards().map(values)).toEqual([['-5']]);
    expect(field('生成数量').value).toBe('');
    type('生成数量', '5');
    generate();
    expect(values(cards()[0])).toEqual(['-5', '-5', '-5', '-5', '-5']);
    expect([field('最小值').value, field('生成数量').value]).toEqual(['-5', '5']);

    type('最大值', '');
    fireEvent.blur(field('最大值'));
    type('生成数量', '0');
    fireEvent.blur(field('生成数量'));
    expect([field('最大值').value, field('生成数量').value]).toEqual(['0', '1']);
  });

  it('stores each press as a record of its own, even two in the same millisecond, and deletes one at a time', () => {
    vi.spyOn(Math, 'random').mockReturnValueOnce(0.5).mockReturnValueOnce(0);
    render(<RandomNumberGenerator />);
    generate();
    generate();
    expect(cards().map(values)).toEqual([['1'], ['51']]);
    const records = stored();
    expect(records.map((record: object) => Object.keys(record))).toEqual([
      ['id', 'timestamp', 'values', 'mode'],
      ['id', 'timestamp', 'values', 'mode'],
    ]);
    expect(records.map((record: { id: number }) => record.id)).toEqual([NOW + 1, NOW]);
    expect(records.map((record: { timestamp: number }) => record.timestamp)).toEqual([NOW, NOW]);

    fireEvent.click(within(cards()[1]).getByTitle('删除'));
    expect(cards().map(values)).toEqual([['1']]);
  });

  it.each([
    ['a fractional bound', [['最大值', '2.5']], '最小值和最大值须为整数'],
    ['the minimum above the maximum', [['最小值', '3'], ['最大值', '1'], ['生成数量', '1000']], '最小值不能大于最大值'],
  ])('refuses %s with a message under the fields and a disabled button', (_, entries, message) => {
    render(<RandomNumberGenerator />);
    for (const [label, text] of entries) type(label, text);
    expect(screen.getByRole('alert').textContent).toBe(message);
    expect(screen.getByRole('button', { name: '开始生成' })).toBeDisabled();
    generate();
    expect(cards()).toEqual([]);
    expect(stored()).toEqual([]);
  });

  describe('history it finds stored', () => {
    it.each([
      ['not JSON', '[{"id":', true],
      ['JSON that is not a list', '{"values":["1"]}', false],
      ['a list of no records', '[1,"x",null,{"id":1}]', false],
    ])('opens empty with %s and stores "[]"', (_, value, logged) => {
      const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
      localStorage.setItem(RANDOM_NUMBER_HISTORY_KEY, value);
      render(<RandomNumberGenerator />);
      expect(screen.getByText('暂无记录')).toBeInTheDocument();
      expect(screen.queryByRole('button', { name: '清空全部' })).toBeNull();
      expect(localStorage.getItem(RANDOM_NUMBER_HISTORY_KEY)).toBe('[]');
      if (logged) expect(errors).toHaveBeenCalledWith('Failed to load history', expect.any(SyntaxError));
    });

    it('loads records of an earlier run that share an id so that each deletes alone', () => {
      const old = [
        { id: 7, timestamp: 7, values: ['3'], mode: 'range' },
        { id: 7, timestamp: 7, values: ['004217'], mode: 'digit' },
      ];
      localStorage.setItem(RANDOM_NUMBER_HISTORY_KEY, JSON.stringify(old));
      render(<RandomNumberGenerator />);
      expect(cards().map(values)).toEqual([['3'], ['004217']]);
      fireEvent.click(within(cards()[0]).getByTitle('删除'));
      expect(cards().map(values)).toEqual([['004217']]);
      expect(stored()).toEqual([{ ...old[1], id: 8 }]);
    });

    it('goes on in the page when storage refuses every write', () => {
      vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
        throw new DOMException('full', 'QuotaExceededError');
      });
      render(<RandomNumberGenerator />);
      generate();
      generate();
      expect(cards()).toHaveLength(2);
    });
  });
});
