import { describe, expect, it } from 'vitest';
import {
  canSave,
  fieldTextAfterRead,
  formatTimeLabel,
  isClipboardRecord,
  makeClipboardRecord,
  repeatsNewest,
  type ClipboardRecord,
} from './ClipboardManager.logic';

describe('makeClipboardRecord', () => {
  it('stamps id and timestamp with the same time and keeps the text untrimmed, in stored member order', () => {
    const record = makeClipboardRecord('  a\r\nb\t', 1700000000123);
    expect(JSON.stringify(record)).toBe('{"id":1700000000123,"text":"  a\\r\\nb\\t","timestamp":1700000000123}');
  });
});

describe('isClipboardRecord', () => {
  it.each([
    [{ id: 1, text: 'a', timestamp: 1 }, true],
    [{ text: '', timestamp: 0, id: 0, extra: true }, true],
    [{ id: '1', text: 'a', timestamp: 1 }, false],
    [{ id: 1, text: { a: 1 }, timestamp: 1 }, false],
    [{ id: 1, text: 'a' }, false],
    [{ id: Number.NaN, text: 'a', timestamp: 1 }, false],
    [null, false],
    ['text', false],
    [5, false],
    [['a'], false],
  ])('%j: %s', (value, expected) => {
    expect(isClipboardRecord(value)).toBe(expected);
  });
});

describe('canSave', () => {
  it.each([
    ['', false],
    ['   ', false],
    ['\t\n\r', false],
    ['\u3000', false],
    ['\u00a0', false],
    ['\ufeff\u2029', false],
    ['\u200b', true],
    ['\u0085', true],
    ['\u180e', true],
    [' a ', true],
  ])('%j: %s', (text, expected) => {
    expect(canSave(text)).toBe(expected);
  });
});

describe('repeatsNewest', () => {
  const list: ClipboardRecord[] = [makeClipboardRecord('b', 2), makeClipboardRecord('a', 1)];

  it.each([
    ['b', true],
    ['a', false],
    ['B', false],
    [' b', false],
    ['b\n', false],
  ])('%j against [b, a]: %s', (text, expected) => {
    expect(repeatsNewest(list, text)).toBe(expected);
  });

  it('an empty list repeats nothing', () => {
    expect(repeatsNewest([], '')).toBe(false);
  });
});

describe('fieldTextAfterRead', () => {
  it.each([
    ['typed', 'from clipboard', 'from clipboard'],
    ['typed', '', 'typed'],
    ['typed', '   ', '   '],
    ['', 'x', 'x'],
  ])('field %j, clipboard %j gives %j', (current, read, expected) => {
    expect(fieldTextAfterRead(current, read)).toBe(expected);
  });
});

describe('formatTimeLabel', () => {
  it.each([
    [new Date(2024, 0, 5, 9, 3, 59, 999), '01/05 09:03'],
    [new Date(2023, 11, 25, 23, 59), '12/25 23:59'],
    [new Date(2024, 0, 1, 0, 0), '01/01 00:00'],
    [new Date(2021, 11, 31, 23, 59, 30), '12/31 23:59'],
    [new Date(2024, 1, 29, 12, 0), '02/29 12:00'],
  ])('%s shows %s in local time', (date, expected) => {
    expect(formatTimeLabel(date.getTime())).toBe(expected);
  });
});
