import { describe, expect, it } from 'vitest';
import { syllableTable } from './syllableTable';
import {
  FIXED_PLACES,
  LISTED_ROWS,
  LONG_ROW_LENGTHS,
  ROW_KEYS,
  SINGLE_ENTRY_ROWS,
  THREE_ROW_CHARACTERS,
  gb2312Levels,
  readingsOf,
} from './syllableSources.mjs';

const SYLLABLES_WITHOUT_ROW = ['beng', 'chua', 'chuai', 'den', 'dia', 'ei', 'eng', 'kei', 'lo', 'nou', 'rua', 'zhei'];

const rows = [...syllableTable];
const rowsOfCharacter = new Map<string, string[]>();
for (const [key, list] of rows) {
  for (const character of new Set(list)) rowsOfCharacter.set(character, [...(rowsOfCharacter.get(character) ?? []), key]);
}

/** Row order: v counts as u, and of two keys then equal the one written with u comes first. */
function compareKeys(a: string, b: string): number {
  const asU = (key: string) => key.replace(/v/g, 'u');
  if (asU(a) !== asU(b)) return asU(a) < asU(b) ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

describe('syllableTable keys', () => {
  it('holds the 398 syllables in row order', () => {
    expect(ROW_KEYS).toHaveLength(398);
    expect([...ROW_KEYS].sort(compareKeys)).toEqual(ROW_KEYS);
    expect(rows.map(([key]) => key)).toEqual(ROW_KEYS);
  });

  it('spells keys in small letters only, 1 to 6 of them', () => {
    const byLength: Record<number, number> = {};
    for (const [key] of rows) {
      expect(key).toMatch(/^[a-z]{1,6}$/);
      byLength[key.length] = (byLength[key.length] ?? 0) + 1;
    }
    expect(byLength).toEqual({ 1: 3, 2: 78, 3: 170, 4: 120, 5: 24, 6: 3 });
    expect(rows.filter(([key]) => key.length === 6).map(([key]) => key)).toEqual(['chuang', 'shuang', 'zhuang']);
  });

  it('writes \u00fc as v only in lv and nv', () => {
    expect(rows.filter(([key]) => key.includes('v')).map(([key]) => key)).toEqual(['lv', 'nv']);
    const keys = new Set(ROW_KEYS);
    for (const key of ['lue', 'nue', 'ju', 'jue', 'juan', 'jun', 'qu', 'xu', 'yu', 'yue']) expect(keys.has(key)).toBe(true);
  });
});

describe('syllableTable rows', () => {
  it('copies the listed rows exactly', () => {
    for (const [key, list] of Object.entries({ ...LISTED_ROWS, ...SINGLE_ENTRY_ROWS })) {
      expect(syllableTable.get(key)?.join(''), key).toBe(list);
    }
  });

  it('has exactly 35 rows of one entry', () => {
    const single = rows.filter(([, list]) => list.length === 1).map(([key]) => key);
    expect(single).toEqual(ROW_KEYS.filter((key) => key in SINGLE_ENTRY_ROWS));
    expect(single).toHaveLength(35);
  });

  it('gives the fourteen long rows their lengths and every other row 2 to 19 entries', () => {
    for (const [key, list] of rows) {
      if (key in LONG_ROW_LENGTHS) expect(list.length, key).toBe(LONG_ROW_LENGTHS[key]);
      else if (!(key in SINGLE_ENTRY_ROWS)) expect(list.length, key).toBeGreaterThanOrEqual(2);
      if (!(key in LONG_ROW_LENGTHS)) expect(list.length, key).toBeLessThanOrEqual(19);
    }
    expect(rows.filter(([, list]) => list.length >= 20)).toHaveLength(14);
  });

  it('holds 2,677 entries of 2,606 distinct characters', () => {
    expect(rows.reduce((sum, [, list]) => sum + list.length, 0)).toBe(2677);
    expect(rowsOfCharacter.size).toBe(2606);
  });

  it('repeats a character within a list only in chan, ta and yu', () => {
    const repeats = rows
      .filter(([, list]) => new Set(list).size !== list.length)
      .map(([key, list]) => {
        const repeated = list.find((character, i) => list.indexOf(character) !== i)!;
        return [key, repeated, list.flatMap((character, i) => (character === repeated ? [i + 1] : [])), list.length - new Set(list).size];
      });
    expect(repeats).toEqual([
      ['chan', '产', [1, 2], 1],
      ['ta', '踏', [4, 8], 1],
      ['yu', '愈', [11, 32], 1],
    ]);
  });

  it('puts 64 characters in several rows: 60 in two, 参 单 落 朴 in three', () => {
    const several = [...rowsOfCharacter].filter(([, keys]) => keys.length > 1);
    expect(several).toHaveLength(64);
    expect(several.filter(([, keys]) => keys.length === 2)).toHaveLength(60);
    expect(Object.fromEntries(several.filter(([, keys]) => keys.length > 2))).toEqual(THREE_ROW_CHARACTERS);
    expect(Object.keys(THREE_ROW_CHARACTERS).sort()).toEqual(['单', '朴', '参', '落'].sort());
  });

  it.each<[string, string, number]>([
    ...FIXED_PLACES.map(({ key, character, index }): [string, string, number] => [key, character, index]),
    ['de', '的', 0],
    ['shi', '是', 0],
    ['yi', '一', 0],
    ['hao', '好', 0],
    ['zhong', '中', 0],
  ])('%s has %s at index %i', (key, character, index) => {
    expect(syllableTable.get(key)?.indexOf(character)).toBe(index);
  });

  it('holds single Simplified characters from 一 to 龙', () => {
    const simplified = gb2312Levels();
    let lowest = 0xffff;
    let highest = 0;
    for (const [key, list] of rows) {
      for (const character of list) {
        expect(character, key).toMatch(/^[\u4e00-\u9fa5]$/);
        expect(simplified.has(character), `${character} in ${key}`).toBe(true);
        lowest = Math.min(lowest, character.charCodeAt(0));
        highest = Math.max(highest, character.charCodeAt(0));
      }
    }
    expect(String.fromCharCode(lowest, highest)).toBe('一龙');
  });

  it('lists every character under one of its readings', () => {
    const wrong = rows.flatMap(([key, list]) => list.filter((character) => !readingsOf(character).includes(key)).map((c) => `${c} ${key}`));
    expect(wrong).toEqual([]);
  });
});

describe('syllableTable look-up', () => {
  it.each([
    ...SYLLABLES_WITHOUT_ROW,
    'lve', 'nve', '', 'l\u00fc', 'n\u00fc', 'Hao', 'LONG', 'zh', 'zho', 'zhon', 'xian ', 'hao1',
    'constructor', 'toString', '__proto__', 'hasOwnProperty', 'hello',
  ])('finds nothing for %j', (text) => {
    expect(syllableTable.get(text)).toBeUndefined();
    expect(syllableTable.has(text)).toBe(false);
  });

  it('hands out the stored lists, frozen', () => {
    const yi = syllableTable.get('yi')!;
    expect(syllableTable.get('yi')).toBe(yi);
    expect(Object.isFrozen(yi)).toBe(true);
    expect([yi[0], yi[38]]).toEqual(['一', '屹']);
    expect(syllableTable.get('zhua')).toEqual(['抓']);
  });
});
