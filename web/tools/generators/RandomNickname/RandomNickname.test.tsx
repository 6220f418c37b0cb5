import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeClipboard } from '../../../testing/clipboard';
import RandomNickname from './RandomNickname';

const names = () => screen.queryAllByRole('listitem').map((item) => item.textContent);
const copyButtons = () => screen.getAllByRole('listitem').map((item) => item.querySelector('button')!);
const copiedTiles = () =>
  screen.queryAllByRole('listitem').flatMap((item, position) => (item.querySelector('svg.lucide-check') ? [position] : []));
const newBatch = () => fireEvent.click(screen.getByRole('button', { name: '换一批' }));
const countChoice = () => screen.getByRole('combobox') as HTMLSelectElement;
const numberSwitch = () => screen.getByRole('checkbox', { hidden: true }) as HTMLInputElement;

describe('RandomNickname', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('opens with ten names without numbers, 10个 chosen and the switch off', () => {
    render(<RandomNickname />);
    expect(names()).toHaveLength(10);
    for (const name of names()) expect(name).not.toMatch(/\d$/u);
    expect(countChoice().value).toBe('10');
    expect([...countChoice().options].map((option) => option.text)).toEqual(['5个', '10个', '20个']);
    expect(numberSwitch().checked).toBe(false);
  });

  it('applies the count and the switch only to the next batch', () => {
    render(<RandomNickname />);
    const first = names();
    fireEvent.change(countChoice(), { target: { value: '20' } });
    fireEvent.click(screen.getByText('追加数字后缀'));
    expect(numberSwitch().checked).toBe(true);
    expect(names()).toEqual(first);
    newBatch();
    expect(names()).toHaveLength(20);
    for (const name of names()) expect(name).toMatch(/[^\d](0|[1-9]\d{0,2})$/u);
    fireEvent.change(countChoice(), { target: { value: '5' } });
    fireEvent.click(screen.getByText('追加数字后缀'));
    newBatch();
    expect(names()).toHaveLength(5);
    for (const name of names()) expect(name).not.toMatch(/\d$/u);
  });

  it('marks the copied position: it moves from A to B and ends with A\'s timer, across a new batch', () => {
    const clipboard = installFakeClipboard();
    render(<RandomNickname />);
    fireEvent.click(copyButtons()[2]);
    expect(clipboard.text).toBe(names()[2]);
    expect(copiedTiles()).toEqual([2]);
    newBatch();
    expect(copiedTiles()).toEqual([2]);
    act(() => vi.advanceTimersByTime(1000));
    fireEvent.click(copyButtons()[4]);
    expect(clipboard.text).toBe(names()[4]);
    expect(copiedTiles()).toEqual([4]);
    act(() => vi.advanceTimersByTime(500));
    expect(copiedTiles()).toEqual([]);
  });
});
