import { describe, expect, it } from 'vitest';
import {
  ballLabel,
  copiedText,
  distinctDraw,
  drawTicket,
  isLotteryRecord,
  makeBatch,
  timeLabel,
  type UniformSource,
} from './LotteryTool.logic';

/** A uniform source that hands out the given values in order and fails when they run out. */
function pinned(...values: number[]): UniformSource {
  let next = 0;
  return () => {
    if (next >= values.length) throw new Error('pinned values used up');
    return values[next++];
  };
}

/** r that draws `value` from the pool 1 to `size`. */
const pick = (value: number, size: number) => (value - 1 + 0.5) / size;

describe('distinctDraw', () => {
  it('draws again on a repeat and sorts ascending', () => {
    expect(distinctDraw(3, 1, 10, pinned(0.95, 0.95, 0, 0.5))).toEqual([1, 6, 10]);
  });

  it('takes the whole pool when k equals its size', () => {
    expect(distinctDraw(12, 1, 12, Math.random)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
  });
});

describe('drawTicket', () => {
  it('ssq: six distinct main numbers of 1-33, then one extra number of 1-16 that may repeat one', () => {
    const main = [33, 7, 12, 7, 1, 25, 18].map((v) => pick(v, 33));
    expect(drawTicket('ssq', pinned(...main, pick(7, 16)))).toEqual({
      primary: [1, 7, 12, 18, 25, 33],
      secondary: [7],
    });
  });

  it('dlt: five distinct of 1-35, then two distinct of 1-12', () => {
    const main = [35, 2, 17, 9, 28].map((v) => pick(v, 35));
    const extra = [11, 11, 4].map((v) => pick(v, 12));
    expect(drawTicket('dlt', pinned(...main, ...extra))).toEqual({ primary: [2, 9, 17, 28, 35], secondary: [4, 11] });
  });

  it.each(['ssq', 'dlt', 'other'])('keeps every %s ticket within its pools over many draws', (type) => {
    const [mainMax, mainCount, extraMax, extraCount] = type === 'ssq' ? [33, 6, 16, 1] : [35, 5, 12, 2];
    for (let i = 0; i < 500; i++) {
      const { primary, secondary } = drawTicket(type, Math.random);
      for (const [numbers, max, count] of [
        [primary, mainMax, mainCount],
        [secondary, extraMax, extraCount],
      ] as const) {
        expect(numbers).toHaveLength(count);
        expect(new Set(numbers).size).toBe(count);
        expect([...numbers].sort((a, b) => a - b)).toEqual(numbers);
        expect(numbers.every((n) => Number.isInteger(n) && n >= 1 && n <= max)).toBe(true);
      }
    }
  });
});

describe('makeBatch', () => {
  it('gives ticket i the id ids[i] and puts the last ticket first', () => {
    let time = 5000;
    const batch = makeBatch('dlt', [100, 101, 102], () => time++, Math.random);
    expect(batch.map((record) => record.id)).toEqual([102, 101, 100]);
    expect(batch.map((record) => record.timestamp)).toEqual([5002, 5001, 5000]);
    expect(batch.every((record) => record.type === 'dlt')).toBe(true);
    expect(Object.keys(batch[0])).toEqual(['id', 'timestamp', 'type', 'primary', 'secondary']);
  });
});

describe('labels', () => {
  it.each([
    [new Date(2025, 0, 5, 9, 3), '01-05 09:03 周日'],
    [new Date(2024, 11, 31, 23, 59), '12-31 23:59 周二'],
    [new Date(2024, 5, 15, 0, 0), '06-15 00:00 周六'],
    [new Date(2024, 1, 29, 12, 30), '02-29 12:30 周四'],
  ])('%s shows as %s', (date, label) => {
    expect(timeLabel(date.getTime())).toBe(label);
  });

  it.each([
    [1, '01'],
    [7, '07'],
    [10, '10'],
    [33, '33'],
  ])('ball %i shows %s', (value, label) => {
    expect(ballLabel(value)).toBe(label);
  });

  it.each([
    [{ type: 'ssq', primary: [3, 7, 12, 18, 25, 33], secondary: [9] }, '[双色球] 红球:3 7 12 18 25 33 蓝球:9'],
    [{ type: 'dlt', primary: [2, 9, 17, 28, 35], secondary: [4, 11] }, '[大乐透] 前区:2 9 17 28 35 后区:4 11'],
    [{ type: 'other', primary: [1, 2, 3, 4, 5], secondary: [6, 7] }, '[大乐透] 前区:1 2 3 4 5 后区:6 7'],
  ])('%o copies as %s', (record, text) => {
    expect(copiedText(record)).toBe(text);
  });
});

describe('isLotteryRecord', () => {
  it.each([
    [{ id: 1, timestamp: 1, type: 'ssq', primary: [1, 2, 3, 4, 5, 6], secondary: [7] }, true],
    [{ id: 1, timestamp: 1, type: 'x', primary: [], secondary: [] }, true],
    [{ id: 1, timestamp: 1, type: 5, primary: [], secondary: [] }, false],
    [{ id: 1, timestamp: 1, type: 'ssq', primary: ['1'], secondary: [] }, false],
    [{ id: 1, timestamp: 1, type: 'ssq', primary: [1] }, false],
    [{ timestamp: 1, type: 'ssq', primary: [1], secondary: [2] }, false],
    [[1], false],
    [null, false],
  ])('%j: %s', (value, expected) => {
    expect(isLotteryRecord(value)).toBe(expected);
  });
});
