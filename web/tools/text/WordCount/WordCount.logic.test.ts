import { describe, expect, it } from 'vitest';
import { computeTextStats, type TextStats } from './WordCount.logic';

// Figures written as total/noSpace/chinese/english/number/lines/paragraphs.
function figures(stats: TextStats): string {
  return [stats.total, stats.noSpace, stats.chinese, stats.english, stats.number, stats.lines, stats.paragraphs].join('/');
}

describe('computeTextStats', () => {
  it.each([
    ['empty', '', '0/0/0/0/0/0/0'],
    ['one space', ' ', '1/0/0/0/0/1/0'],
    ['one line feed', '\n', '1/0/0/0/0/2/0'],
    ['two line feeds', '\n\n', '2/0/0/0/0/3/0'],
    ['abc', 'abc', '3/3/0/1/0/1/1'],
    ['abc and a line feed', 'abc\n', '4/3/0/1/0/2/1'],
    ['mixed paragraphs', 'Hello World!\n\u4f60\u597d\uff0c\u4e16\u754c\u3002\n\n123 abc', '28/23/4/3/1/4/3'],
    ['mixed paragraphs, trailing line feed', 'Hello World!\n\u4f60\u597d\uff0c\u4e16\u754c\u3002\n\n123 abc\n', '29/23/4/3/1/5/3'],
    ['CR LF', 'a\r\nb', '4/2/0/2/0/2/2'],
    ['lone CR', 'a\rb', '3/2/0/2/0/1/1'],
    ['line separator', 'a\u2028b', '3/2/0/2/0/1/1'],
    ['blank lines of spaces and a tab', 'a\n  \n\t\nb', '8/2/0/2/0/4/2'],
    ['line of ideographic spaces', 'a\n\u3000\u3000\nb', '6/2/0/2/0/3/2'],
    ['line of a zero-width space', 'a\n\u200b\nb', '5/3/0/2/0/3/3'],
    ['no-break space', 'a\u00a0b', '3/2/0/2/0/1/1'],
    ['next line', 'a\u0085b', '3/3/0/2/0/1/1'],
    ['abc123def', 'abc123def', '9/9/0/2/1/1/1'],
    ['full-width letters and digits', '\uff21\uff22\uff23\uff11\uff12\uff13', '6/6/0/0/0/1/1'],
    ['Chinese with full-width punctuation', '\u4f60\u597d\uff0c\u4e16\u754c\uff01', '6/6/4/0/0/1/1'],
    ['Chinese with words and digits', '\u6211\u67093\u4e2aapple\u548c2\u4e2aorange\u3002', '19/19/5/2/2/1/1'],
  ])('%s gives %s', (_name, text, expected) => {
    expect(figures(computeTextStats(text))).toBe(expected);
  });

  it.each([
    ['H2O', 2, 1],
    ['foo_bar', 2, 0],
    ['3.14', 0, 2],
    ['1,000,000', 0, 3],
    ['-5', 0, 1],
    ['x\u00b2', 1, 0],
    ['caf\u00e9', 1, 0],
    ['na\u00efve', 2, 0],
    ["don't", 2, 0],
  ])('%j holds %d English words and %d numbers', (text, english, number) => {
    const stats = computeTextStats(text);
    expect([stats.english, stats.number]).toEqual([english, number]);
  });

  it.each([
    ['grinning face', '\u{1F600}', 2],
    ['thumbs up with skin tone', '\u{1F44D}\u{1F3FD}', 4],
    ['family joined by zero-width joiners', '\u{1F468}\u200d\u{1F469}\u200d\u{1F467}', 8],
  ])('%s counts %d code units', (_name, text, units) => {
    const stats = computeTextStats(text);
    expect([stats.total, stats.noSpace, stats.chinese]).toEqual([units, units, 0]);
  });

  it.each([
    ['\u9fa5', 1],
    ['\u9fa6', 0],
    ['\u3400', 0],
    ['\u3007', 0],
    ['\uf900', 0],
    ['\u{20000}', 0],
  ])('%j counts %d Chinese characters', (text, chinese) => {
    expect(computeTextStats(text).chinese).toBe(chinese);
  });
});

describe('computeTextStats against the figures written out rule by rule', () => {
  // Each figure by its own definition: runs by regular expression, lines by splitting at line feeds.
  const whitespace = /[\t\n\v\f\r \u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000\ufeff]/g;
  const byDefinition = (text: string): TextStats => {
    const lines = text.split('\n');
    return {
      total: text.length,
      noSpace: text.replace(whitespace, '').length,
      chinese: (text.match(/[\u4e00-\u9fa5]/g) ?? []).length,
      english: (text.match(/[A-Za-z]+/g) ?? []).length,
      number: (text.match(/[0-9]+/g) ?? []).length,
      lines: text === '' ? 0 : lines.length,
      paragraphs: text === '' ? 0 : lines.filter((line) => line.replace(whitespace, '') !== '').length,
    };
  };
  // Units where the rules meet: letters, digits, the underscore, whitespace of several kinds, a line
  // feed, a carriage return, Chinese characters at both ends of the range and just outside, an emoji half.
  const alphabet = ['a', 'Z', '7', '_', ' ', '\t', '\n', '\r', '\u3000', '\u200b', '\u4e00', '\u9fa5', '\u9fa6', '\ud83d', '，'];

  it('agrees on 2,000 random texts', () => {
    let seed = 7;
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2147483648;
      return seed % n;
    };
    for (let round = 0; round < 2000; round += 1) {
      let text = '';
      const length = random(24);
      for (let i = 0; i < length; i += 1) text += alphabet[random(alphabet.length)];
      expect(figures(computeTextStats(text)), JSON.stringify(text)).toBe(figures(byDefinition(text)));
    }
  });
});
