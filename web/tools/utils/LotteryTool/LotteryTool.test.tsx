import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LOTTERY_HISTORY_KEY } from '../../../shell/storageKeys';
import { installFakeClipboard } from '../../../testing/clipboard';
import LotteryTool from './LotteryTool';
import type { LotteryRecord } from './LotteryTool.logic';

const NOW = new Date(2025, 0, 5, 9, 3).getTime();
const cards = () => screen.queryAllByRole('listitem');
const stored = (): LotteryRecord[] => JSON.parse(localStorage.getItem(LOTTERY_HISTORY_KEY) ?? 'null');
const generate = () => fireEvent.click(screen.getByRole('button', { name: /立即随机/ }));
const chooseCount = (count: string) => fireEvent.change(screen.getByLabelText('生成注数'), { target: { value: count } });

describe('LotteryTool', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('gives every ticket its own id when batches follow each other within a few milliseconds', () => {
    render(<LotteryTool />);
    chooseCount('10');
    generate();
    vi.setSystemTime(NOW + 1);
    fireEvent.click(screen.getByRole('button', { name: '大乐透' }));
    chooseCount('5');
    generate();
    const records = stored();
    expect(records.map((record) => record.type)).toEqual([...Array(5).fill('dlt'), ...Array(10).fill('ssq')]);
    expect(records.map((record) => record.id)).toEqual([
      NOW + 14, NOW + 13, NOW + 12, NOW + 11, NOW + 10,
      NOW + 9, NOW + 8, NOW + 7, NOW + 6, NOW + 5, NOW + 4, NOW + 3, NOW + 2, NOW + 1, NOW,
    ]);
    expect(screen.getByRole('heading', { name: '生成记录 (15)' })).toBeInTheDocument();

    fireEvent.click(within(cards()[5]).getByTitle('删除'));
    expect(stored()).toHaveLength(14);
  });

  it('shows balls with two digits, copies its own labels without leading zeros, and keeps its badge after a switch', async () => {
    const clipboard = installFakeClipboard();
    localStorage.setItem(
      LOTTERY_HISTORY_KEY,
      JSON.stringify([{ id: 1, timestamp: NOW, type: 'ssq', primary: [3, 7, 12, 18, 25, 33], secondary: [9] }]),
    );
    render(<LotteryTool />);
    fireEvent.click(screen.getByRole('button', { name: '大乐透' }));
    const [card] = cards();
    expect(within(card).getByText('双色球')).toBeInTheDocument();
    expect(within(card).getByText('01-05 09:03 周日')).toBeInTheDocument();
    expect([...card.querySelectorAll('span.rounded-full')].map((ball) => ball.textContent)).toEqual([
      '03', '07', '12', '18', '25', '33', '09',
    ]);
    await act(async () => fireEvent.click(within(card).getByTitle('复制')));
    expect(clipboard.text).toBe('[双色球] 红球:3 7 12 18 25 33 蓝球:9');
    expect(within(card).getByTitle('复制').querySelector('svg.lucide-check')).not.toBeNull();
    act(() => vi.advanceTimersByTime(1500));
    expect(within(card).getByTitle('复制').querySelector('svg.lucide-copy')).not.toBeNull();
  });

  it.each([
    ['not JSON', 'not json', true],
    ['JSON that is not a list', '{"id":1}', false],
  ])('opens empty with %s stored and stores an empty list', (_, value, logged) => {
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    localStorage.setItem(LOTTERY_HISTORY_KEY, value);
    render(<LotteryTool />);
    expect(screen.getByText('选择类型并生成号码')).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: '生成记录 (0)' })).toBeInTheDocument();
    expect(localStorage.getItem(LOTTERY_HISTORY_KEY)).toBe('[]');
    expect(errors.mock.calls.some(([text]) => text === 'Failed to parse history')).toBe(logged);
  });

  it('keeps drawing in the page when storage refuses every write', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    render(<LotteryTool />);
    chooseCount('5');
    generate();
    expect(cards()).toHaveLength(5);
  });
});
