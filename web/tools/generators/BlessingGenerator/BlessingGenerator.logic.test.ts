import { describe, expect, it } from 'vitest';
import { pinnedSource } from '../../../testing/randomSource';
import { blessingTexts, type BlessingCategoryId } from './BlessingGenerator.content';
import { drawBlessing, INITIAL_BLESSING, INITIAL_CATEGORY } from './BlessingGenerator.logic';

const ids: BlessingCategoryId[] = ['birthday', 'newyear', 'wedding', 'work', 'daily'];
const allTexts = ids.flatMap((id) => blessingTexts[id]);

describe('greetings', () => {
  it('has a list for each of the five occasions', () => {
    expect(Object.keys(blessingTexts).sort()).toEqual([...ids].sort());
  });

  it('holds 18 greetings per occasion, 90 in all, no two alike', () => {
    for (const id of ids) expect(blessingTexts[id], id).toHaveLength(18);
    expect(new Set(allTexts).size).toBe(90);
  });

  it('starts on the first birthday greeting', () => {
    expect(INITIAL_CATEGORY).toBe('birthday');
    expect(INITIAL_BLESSING).toBe('祝你生日快乐，愿你每一天都充满阳光，笑容常在！');
  });

  it.each(allTexts)('%s is one line of one or two sentences of short clauses', (text) => {
    expect([...text].length).toBeGreaterThanOrEqual(10);
    expect([...text].length).toBeLessThanOrEqual(31);
    // Only Chinese characters and the full-width comma, full stop and exclamation mark: no blank,
    // line break, Latin letter, digit or emoji.
    expect(text).toMatch(/^[\u4e00-\u9fff，。！]+$/u);
    const sentences = text.match(/[^。！]+[。！]/gu) ?? [];
    expect(sentences.join('')).toBe(text);
    expect(sentences.length).toBeGreaterThanOrEqual(1);
    expect(sentences.length).toBeLessThanOrEqual(2);
    expect(text.split(/[，。！]/u).filter(Boolean).length).toBeLessThanOrEqual(5);
  });

  it('as a whole: mostly 17 to 27 characters around a median of 22, 27 of two sentences, mostly three clauses', () => {
    const lengths = allTexts.map((text) => [...text].length).sort((a, b) => a - b);
    expect(lengths.filter((length) => length >= 17 && length <= 27)).toHaveLength(83);
    expect((lengths[44] + lengths[45]) / 2).toBe(22);
    expect(allTexts.filter((text) => /[。！].+[。！]$/u.test(text))).toHaveLength(27);
    const clauseCounts = allTexts.map((text) => text.split(/[，。！]/u).filter(Boolean).length);
    const mostCommon = [1, 2, 3, 4, 5].reduce((a, b) =>
      clauseCounts.filter((n) => n === b).length > clauseCounts.filter((n) => n === a).length ? b : a,
    );
    expect(mostCommon).toBe(3);
  });

  it('speaks to the couple in every wedding greeting', () => {
    for (const text of blessingTexts.wedding) expect(text).toContain('你们');
  });
});

describe('drawing a greeting', () => {
  it.each(ids.flatMap((id) => [[id, 0, 0], [id, 0.5, 9], [id, 0.99999, 17]] as const))(
    '%s with r = %d gives entry %d',
    (id, r, index) => {
      expect(drawBlessing(id, pinnedSource(r))).toBe(blessingTexts[id][index]);
    },
  );
});
