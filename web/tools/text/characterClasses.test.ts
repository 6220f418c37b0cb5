import { describe, expect, it } from 'vitest';
import {
  countRuns,
  isAsciiDigit,
  isAsciiLetter,
  isAsciiWordCharacter,
  isBlank,
  isChineseCharacter,
  isLineFeed,
  isWhitespace,
  runsOf,
  trim,
  wordBoundaries,
} from './characterClasses';

const WHITESPACE = [
  0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x20, 0xa0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005,
  0x2006, 0x2007, 0x2008, 0x2009, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000, 0xfeff,
];

describe('whitespace', () => {
  it('is exactly the 25 listed code points across the whole BMP', () => {
    const found: number[] = [];
    for (let unit = 0; unit <= 0xffff; unit += 1) if (isWhitespace(unit)) found.push(unit);
    expect(found).toEqual(WHITESPACE);
  });

  it.each([0x85, 0x180e, 0x200b, 0x200c, 0x200d, 0x2060])('excludes U+%s', (unit) => {
    expect(isWhitespace(unit)).toBe(false);
  });
});

describe('single-unit classes', () => {
  it('ASCII letters, digits and word characters are exactly the ASCII sets', () => {
    const letters: number[] = [];
    const digits: number[] = [];
    const word: number[] = [];
    for (let unit = 0; unit <= 0xffff; unit += 1) {
      if (isAsciiLetter(unit)) letters.push(unit);
      if (isAsciiDigit(unit)) digits.push(unit);
      if (isAsciiWordCharacter(unit)) word.push(unit);
    }
    const range = (from: string, to: string) =>
      Array.from({ length: to.charCodeAt(0) - from.charCodeAt(0) + 1 }, (_, i) => from.charCodeAt(0) + i);
    expect(letters).toEqual([...range('A', 'Z'), ...range('a', 'z')]);
    expect(digits).toEqual(range('0', '9'));
    expect(word).toEqual([...range('0', '9'), ...range('A', 'Z'), 0x5f, ...range('a', 'z')]);
  });

  it.each([
    ['\u00e9 (e acute)', 0xe9],
    ['\uff21 (full-width A)', 0xff21],
    ['\uff11 (full-width 1)', 0xff11],
    ['\u00b2 (superscript two)', 0xb2],
  ])('%s is neither ASCII letter nor digit', (_name, unit) => {
    expect(isAsciiLetter(unit) || isAsciiDigit(unit) || isAsciiWordCharacter(unit)).toBe(false);
  });

  it.each([
    [0x4e00, true],
    [0x9fa5, true],
    [0x4dff, false],
    [0x9fa6, false],
    [0x3400, false],
    [0x3007, false],
    [0xf900, false],
    [0x3002, false],
    [0xff0c, false],
  ])('Chinese character U+%s: %s', (unit, expected) => {
    expect(isChineseCharacter(unit)).toBe(expected);
  });

  it('a character outside the BMP belongs to no class in either half', () => {
    for (const text of ['\u{20000}', '\u{1F600}']) {
      expect(text.length).toBe(2);
      for (const unit of [text.charCodeAt(0), text.charCodeAt(1)]) {
        const classes = [isWhitespace, isAsciiLetter, isAsciiDigit, isAsciiWordCharacter, isChineseCharacter, isLineFeed];
        expect(classes.map((test) => test(unit))).toEqual(classes.map(() => false));
      }
    }
  });

  it('only U+000A is a line feed', () => {
    expect([0x0a, 0x0d, 0x2028, 0x2029, 0x85].map(isLineFeed)).toEqual([true, false, false, false, false]);
  });
});

describe('trim and blank', () => {
  it.each([
    ['\t\n\u3000a\u2029', 'a'],
    ['\u0085', '\u0085'],
    ['  a b  ', 'a b'],
    ['\ufeff\u00a0x\u202f', 'x'],
    ['\u200bx\u200b', '\u200bx\u200b'],
    ['', ''],
    [' \r\n ', ''],
  ])('trim(%j) is %j', (text, expected) => {
    expect(trim(text)).toBe(expected);
  });

  it.each([
    ['', true],
    [' \t\r\n\u3000\u00a0\ufeff', true],
    ['\u200b', false],
    ['\u180e', false],
    ['\u0085', false],
    [' a ', false],
  ])('isBlank(%j) is %s', (text, expected) => {
    expect(isBlank(text)).toBe(expected);
  });
});

describe('runs and word boundaries', () => {
  it('finds the runs of letters, digits and word characters in abc123def', () => {
    const text = 'abc123def';
    const slices = (inClass: (unit: number) => boolean) =>
      runsOf(text, inClass).map((run) => text.slice(run.start, run.end));
    expect(slices(isAsciiLetter)).toEqual(['abc', 'def']);
    expect(slices(isAsciiDigit)).toEqual(['123']);
    expect(slices(isAsciiWordCharacter)).toEqual(['abc123def']);
  });

  it.each([
    ['abc123def', isAsciiLetter, 2],
    ['3.14', isAsciiDigit, 2],
    ['1,000,000', isAsciiDigit, 3],
    ['', isAsciiLetter, 0],
    ['a b', isAsciiLetter, 2],
  ])('countRuns(%j) is %d', (text, inClass, expected) => {
    expect(countRuns(text, inClass)).toBe(expected);
    expect(runsOf(text, inClass)).toHaveLength(expected);
  });

  it.each([
    ['foo_bar-baz9', [0, 7, 8, 12]],
    ['\u{1F600}a', [2, 3]],
    ['', []],
    ['  ', []],
    ['a', [0, 1]],
  ])('wordBoundaries(%j) is %j', (text, expected) => {
    expect(wordBoundaries(text)).toEqual(expected);
  });
});
