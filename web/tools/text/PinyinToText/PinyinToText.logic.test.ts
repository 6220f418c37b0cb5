import { describe, expect, it } from 'vitest';
import { charactersForKey, matchCharacters, toSyllableKey } from './PinyinToText.logic';
import { syllableTable } from './syllableTable';

describe('toSyllableKey', () => {
  it.each([
    ['', ''],
    ['long', 'long'],
    ['Long', 'long'],
    ['LONG', 'long'],
    ['long2', 'long'],
    [' hao ', 'hao'],
    ['xi an', 'xian'],
    ["xi'an", 'xian'],
    ['ni hao', 'nihao'],
    ['l\u00fc', 'l'], // lü
    ['l\u00fce', 'le'], // lüe
    ['l\u01dc4', 'l'], // lǜ4
    ['h\u01ceo', 'ho'], // hǎo
    ['\uff4c\uff4f\uff4e\uff47', ''], // full-width ｌｏｎｇ
    ['123', ''],
    ['   ', ''],
    ['\u212aa', 'ka'], // Kelvin sign, a
    ['X\u0130', 'xi'], // X, capital I with dot above
    ['\u4e2d\u6587zhong', 'zhong'],
    ['\ud83d\ude00a', 'a'], // an emoji's two surrogate halves
    ['\tzh\nong\u3000', 'zhong'],
  ])('%j gives %j', (text, key) => {
    expect(toSyllableKey(text)).toBe(key);
  });
});

describe('matchCharacters', () => {
  it.each([
    ['long', '龙隆笼弄聋胧'],
    ['LONG', '龙隆笼弄聋胧'],
    ['long2', '龙隆笼弄聋胧'],
    [' hao ', '好号毫豪耗浩'],
    ["xi'an", syllableTable.get('xian')!.join('')],
    ['\u212aa', '卡咖咯'],
    ['nv', '女'],
    ['l\u00fce', '了乐勒'],
  ])('%j shows %s', (text, characters) => {
    expect(matchCharacters(text).join('')).toBe(characters);
  });

  it.each(['', 'ni hao', 'l\u00fc', 'zh', 'lve', '123', '\uff4c\uff4f\uff4e\uff47', 'constructor', 'Constructor', '__proto__'])(
    '%j shows nothing',
    (text) => {
      expect(matchCharacters(text)).toEqual([]);
    },
  );

  it('gives the stored list itself, with its repeats', () => {
    expect(charactersForKey('ta')).toBe(syllableTable.get('ta'));
    expect(charactersForKey('ta')).toEqual(['他', '她', '它', '踏', '塔', '塌', '拓', '踏']);
    expect(matchCharacters('X\u0130')).toHaveLength(27);
  });
});
