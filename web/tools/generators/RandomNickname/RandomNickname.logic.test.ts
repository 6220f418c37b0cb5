import { describe, expect, it } from 'vitest';
import { pinnedSource } from '../../../testing/randomSource';
import { nicknameAdjectives, nicknameNouns, nicknameSuffixes } from './RandomNickname.content';
import { makeNickname, makeNicknameBatch } from './RandomNickname.logic';

describe('word tables', () => {
  it('hold 24 adjectives, 24 nouns and 8 endings, each table without repeats', () => {
    expect(nicknameAdjectives).toHaveLength(24);
    expect(nicknameNouns).toHaveLength(24);
    expect(nicknameSuffixes).toHaveLength(8);
    for (const table of [nicknameAdjectives, nicknameNouns, nicknameSuffixes]) {
      expect(new Set(table).size).toBe(table.length);
      for (const word of table) expect(word).not.toMatch(/[\d\s]/u);
    }
  });

  it('end every adjective but the last in 的, and the endings in the empty one', () => {
    expect(nicknameAdjectives.slice(0, 23).every((word) => word.endsWith('的'))).toBe(true);
    expect(nicknameAdjectives[23]).toBe('咸鱼');
    expect(nicknameAdjectives[0]).toBe('快乐的');
    expect(nicknameNouns[0]).toBe('考拉');
    expect(nicknameNouns[23]).toBe('学霸');
    expect(nicknameSuffixes).toEqual(['酱', '君', 'Sama', '同学', '先生', '小姐', '大大', '']);
  });
});

describe('making a nickname', () => {
  it.each<[string, boolean, number[], string]>([
    ['the first words, no ending at r3 = 0.7', false, [0, 0, 0.7], '快乐的考拉'],
    ['the last words, no ending', false, [0.99999, 0.99999, 0.1], '咸鱼学霸'],
    ['an ending just above 0.7', false, [0, 0, 0.7000001, 0], '快乐的考拉酱'],
    ['the Latin ending', false, [0.42, 0.42, 0.9, 0.25], '霸气的正太Sama'],
    ['the empty ending looks like none', false, [0, 0, 0.99, 0.99999], '快乐的考拉'],
    ['a number after the noun', true, [0, 0, 0.5, 42 / 999 + 1e-9], '快乐的考拉42'],
    ['the empty ending then a number', true, [0, 0, 0.8, 0.9, 0.5], '快乐的考拉499'],
    ['an ending then the number 0', true, [0, 0, 0.8, 0.125, 0], '快乐的考拉君0'],
    ['the largest number is 998', true, [0, 0, 0, 0.99999999], '快乐的考拉998'],
  ])('%s', (_, withNumber, draws, name) => {
    // The pinned source throws on an extra draw, so each case also pins how many numbers are taken.
    const source = pinnedSource(...draws);
    expect(makeNickname(withNumber, source)).toBe(name);
    expect(() => source()).toThrow();
  });

  it('makes a batch of the asked size in order', () => {
    const batch = makeNicknameBatch(2, false, pinnedSource(0, 0, 0, 0.99999, 0.99999, 0));
    expect(batch).toEqual(['快乐的考拉', '咸鱼学霸']);
    for (const count of [5, 10, 20]) expect(makeNicknameBatch(count, true)).toHaveLength(count);
  });

  it('numbers are 0 to 998 without leading zeros', () => {
    for (const name of makeNicknameBatch(2000, true)) {
      const digits = /(\d+)$/u.exec(name)?.[1] ?? '';
      expect(digits).toMatch(/^(0|[1-9]\d{0,2})$/u);
      expect(Number(digits)).toBeLessThanOrEqual(998);
    }
  });
});
