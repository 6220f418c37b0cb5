import { describe, expect, it } from 'vitest';
import {
  copyText,
  digitRefusal,
  drawCodes,
  drawRange,
  headerLabel,
  isRandomNumberRecord,
  rangeRefusal,
  readAtLeastOne,
  readNumberField,
  tidiedFieldText,
  type RangeSettings,
  type UniformSource,
} from './RandomNumberGenerator.logic';

/** A uniform source that hands out the given values in order and fails when they run out. */
function pinned(...values: number[]): UniformSource {
  let next = 0;
  return () => {
    if (next >= values.length) throw new Error('pinned values used up');
    return values[next++];
  };
}

const range = (minimum: number, maximum: number, count: number, unique = false, sorted = false): RangeSettings => ({
  minimum,
  maximum,
  count,
  unique,
  sorted,
});

/** The largest double below 1, the top of a uniform source's range. */
const ALMOST_ONE = 1 - 2 ** -53;

describe('number fields', () => {
  it.each([
    ['42', 42, 42],
    ['-5', -5, 1],
    ['2.5', 2.5, 2.5],
    ['', 0, 1],
    ['  ', 0, 1],
    ['abc', 0, 1],
    ['0', 0, 1],
    ['1e400', Infinity, Infinity],
  ])('%j reads as %d, and as %d where at least 1 is needed', (text, value, atLeastOne) => {
    expect(readNumberField(text)).toBe(value);
    expect(readAtLeastOne(text)).toBe(atLeastOne);
  });

  // The texts a field holds on its way to a value, as the engine's number field reports them: "" for a
  // lone "-" or a half-typed "1e", the digits once they read as a number.
  it.each([
    ['an emptied minimum', '', readNumberField, '0'],
    ['a lone minus sign', '', readNumberField, '0'],
    ['blanks', '  ', readNumberField, '0'],
    ['a negative bound', '-5', readNumberField, '-5'],
    ['leading zeros', '007', readNumberField, '007'],
    ['an exponent', '1e3', readNumberField, '1e3'],
    ['an emptied count', '', readAtLeastOne, '1'],
    ['a count of 0', '0', readAtLeastOne, '1'],
    ['a negative count', '-3', readAtLeastOne, '1'],
    ['a fractional count', '2.5', readAtLeastOne, '2.5'],
    ['a count of 15', '15', readAtLeastOne, '15'],
  ])('on leaving the field, %s (%j) shows %j', (_, text, read, shown) => {
    expect(tidiedFieldText(text, read(text))).toBe(shown);
  });
});

describe('drawRange', () => {
  it.each([
    ['the initial settings', range(1, 100, 1), [0.5], ['51']],
    ['the lowest and highest draw', range(1, 100, 2), [0, ALMOST_ONE], ['1', '100']],
    ['negative bounds', range(-5, 5, 3), [0, 0.5, ALMOST_ONE], ['-5', '0', '5']],
    ['equal bounds', range(7, 7, 3), [0, 0.3, ALMOST_ONE], ['7', '7', '7']],
    ['a fractional count, one draw more', range(1, 10, 2.5), [0, 0.1, 0.2], ['1', '2', '3']],
    ['duplicates kept, in draw order', range(1, 10, 3), [0.9, 0.05, 0.05], ['10', '1', '1']],
    ['sorted numerically with duplicates', range(1, 10, 4, false, true), [0.9, 0.85, 0.05, 0.9], ['1', '9', '10', '10']],
    ['unique, repeats drawn again', range(1, 5, 5, true), [0.5, 0.5, 0, 0.9, 0.2, 0.2, 0.7], ['3', '1', '5', '2', '4']],
    ['unique and sorted', range(1, 5, 5, true, true), [0.5, 0, 0.9, 0.2, 0.7], ['1', '2', '3', '4', '5']],
    ['unique with a fractional count', range(1, 5, 1.5, true), [0.5, 0.5, 0], ['3', '1']],
    ['unique, one more than the range holds', range(1, 5, 6, true), [], ['范围不足']],
    ['unique over one number, twice', range(7, 7, 2, true), [], ['范围不足']],
    ['the widest bounds, top draw', range(-Number.MAX_SAFE_INTEGER, Number.MAX_SAFE_INTEGER, 1), [ALMOST_ONE], ['9007199254740991']],
    ['the widest bounds, lowest draw', range(-Number.MAX_SAFE_INTEGER, Number.MAX_SAFE_INTEGER, 1), [0], ['-9007199254740991']],
    ['bounds at the top of the safe range', range(2 ** 53 - 3, 2 ** 53 - 1, 3, true, true), [ALMOST_ONE, 0.5, 0], ['9007199254740989', '9007199254740990', '9007199254740991']],
  ])('%s', (_, settings, draws, expected) => {
    expect(drawRange(settings, pinned(...draws))).toEqual(expected);
  });

  it('keeps every value between whole bounds, the extremes included', () => {
    const values = drawRange(range(-3, 3, 1000), Math.random).map(Number);
    expect(Math.min(...values)).toBe(-3);
    expect(Math.max(...values)).toBe(3);
    expect(values.every(Number.isInteger)).toBe(true);
  });
});

describe('drawCodes', () => {
  it.each([
    ['six digits with leading zeros', { digitLength: 6, groupCount: 1 }, [0, 0, 0.4, 0.2, 0.1, ALMOST_ONE], ['004219']],
    ['three groups of two', { digitLength: 2, groupCount: 3 }, [0.1, 0.2, 0.3, 0.4, 0.5, 0.6], ['12', '34', '56']],
    ['fractional length and count round up', { digitLength: 1.5, groupCount: 1.5 }, [0.1, 0.2, 0.3, 0.4], ['12', '34']],
  ])('%s', (_, settings, draws, expected) => {
    expect(drawCodes(settings, pinned(...draws))).toEqual(expected);
  });
});

describe('refusals', () => {
  it.each([
    [range(1, 100, 1), null],
    [range(-Number.MAX_SAFE_INTEGER, Number.MAX_SAFE_INTEGER, 1000, true), null],
    [range(7, 7, 1), null],
    [range(10, 1, 5), '最小值不能大于最大值'],
    [range(3, 1, 1000), '最小值不能大于最大值'],
    [range(0, -1, 1, true), '最小值不能大于最大值'],
    [range(1.5, 3, 1), '最小值和最大值须为整数'],
    [range(1, 2.5, 1), '最小值和最大值须为整数'],
    [range(2 ** 53, 2 ** 53 + 10, 11, true), '最小值和最大值须在 ±9007199254740991 之间'],
    [range(-(2 ** 53), 0, 1), '最小值和最大值须在 ±9007199254740991 之间'],
    [range(1, Infinity, 1), '最小值和最大值须在 ±9007199254740991 之间'],
    [range(-Infinity, 1, 1, true), '最小值和最大值须在 ±9007199254740991 之间'],
    [range(1, 100, 1000), null],
    [range(1, 100, 1000.5), '生成数量最多 1000 个'],
    [range(1, 100, 1e9), '生成数量最多 1000 个'],
    [range(1, 100, Infinity), '生成数量最多 1000 个'],
  ])('range %o: %s', (settings, message) => {
    expect(rangeRefusal(settings)).toBe(message);
  });

  it.each([
    [{ digitLength: 100, groupCount: 1000 }, null],
    [{ digitLength: 100.5, groupCount: 1 }, '数字位数最多 100 位'],
    [{ digitLength: 1e12, groupCount: 1 }, '数字位数最多 100 位'],
    [{ digitLength: 6, groupCount: 1001 }, '生成组数最多 1000 组'],
    [{ digitLength: 6, groupCount: Infinity }, '生成组数最多 1000 组'],
  ])('digits %o: %s', (settings, message) => {
    expect(digitRefusal(settings)).toBe(message);
  });
});

describe('copied and shown forms', () => {
  it.each([
    [{ mode: 'range', values: ['3', '17', '42'] }, '3, 17, 42'],
    [{ mode: 'range', values: ['-5'] }, '-5'],
    [{ mode: 'range', values: ['范围不足'] }, '范围不足'],
    [{ mode: 'digit', values: ['004217', '123456', '000000'] }, '004217\n123456\n000000'],
    [{ mode: 'digit', values: ['42'] }, '42'],
  ] as const)('%o copies as %j', (record, text) => {
    expect(copyText({ ...record, values: [...record.values] })).toBe(text);
  });

  it.each([
    ['range', '范围随机'],
    ['digit', '定长随机'],
  ] as const)('a %s record is labelled with its time of day on a 24-hour clock and %s', (mode, kind) => {
    expect(headerLabel({ timestamp: new Date(2024, 4, 6, 8, 3, 5).getTime(), mode })).toBe(`08:03:05 · ${kind}`);
    expect(headerLabel({ timestamp: new Date(2024, 4, 6, 23, 18, 26).getTime(), mode })).toBe(`23:18:26 · ${kind}`);
  });
});

describe('isRandomNumberRecord', () => {
  it.each([
    [{ id: 1, timestamp: 1, values: ['5'], mode: 'range' }, true],
    [{ id: 1, timestamp: 1, values: [], mode: 'digit' }, true],
    [{ id: '1', timestamp: 1, values: ['5'], mode: 'range' }, false],
    [{ id: 1, values: ['5'], mode: 'range' }, false],
    [{ id: 1, timestamp: 1, values: [5], mode: 'range' }, false],
    [{ id: 1, timestamp: 1, values: '5', mode: 'range' }, false],
    [{ id: 1, timestamp: 1, values: ['5'], mode: 'other' }, false],
    [null, false],
    ['text', false],
    [[1, 2], false],
  ])('%j: %s', (value, expected) => {
    expect(isRandomNumberRecord(value)).toBe(expected);
  });
});
