import { describe, expect, it } from 'vitest';
import { pinnedSource } from '../../../testing/randomSource';
import { jokeList } from './RandomJoke.content';
import { drawNextJoke, FIRST_JOKE } from './RandomJoke.logic';

describe('jokes', () => {
  it('opens on the penguin and holds 47 more, no two alike', () => {
    expect(FIRST_JOKE).toBe('为什么企鹅只有肚子是白的？因为手短洗不到背。');
    expect(jokeList).toHaveLength(48);
    expect(new Set(jokeList).size).toBe(48);
  });

  it('are single paragraphs of 15 to 86 characters without outer blanks', () => {
    const lengths = jokeList.map((joke) => [...joke].length);
    expect(Math.min(...lengths)).toBeGreaterThanOrEqual(15);
    expect(Math.max(...lengths)).toBe(86);
    for (const joke of jokeList) {
      expect(joke).not.toMatch(/[\r\n\t]|^\s|\s$|\s{2}/u);
      expect(joke).toMatch(/[\u4e00-\u9fff]/u);
    }
  });

  it('mix riddles, dialogues and anecdotes in full-width punctuation', () => {
    const count = (test: (joke: string) => boolean) => jokeList.filter(test).length;
    const lengths = jokeList.map((joke) => [...joke].length).sort((a, b) => a - b);
    expect({
      median: (lengths[23] + lengths[24]) / 2,
      under40: count((joke) => [...joke].length < 40),
      over60: count((joke) => [...joke].length > 60),
      why: count((joke) => joke.startsWith('为什么')),
      askAndAnswer: count((joke) => joke.startsWith('问：') && joke.includes('答：')),
      questionMark: count((joke) => joke.includes('？')),
      colon: count((joke) => joke.includes('：')),
      neither: count((joke) => !joke.includes('？') && !joke.includes('：')),
      gloss: count((joke) => /（[^）]+）/u.test(joke)),
      quoted: count((joke) => /“[^”]+”/u.test(joke)),
      latin: count((joke) => /[A-Za-z]/u.test(joke)),
      digits: count((joke) => /\d/u.test(joke)),
      blanks: count((joke) => joke.includes(' ')),
      ellipsis: count((joke) => joke.includes('...')),
    }).toEqual({
      median: 29,
      under40: 36,
      over60: 4,
      why: 13,
      askAndAnswer: 8,
      questionMark: 36,
      colon: 26,
      neither: 5,
      gloss: 12,
      quoted: 6,
      latin: 5,
      digits: 3,
      blanks: 5,
      ellipsis: 2,
    });
    // ASCII marks only as blanks and the ellipsis; everything else is full width.
    for (const joke of jokeList) expect(joke.replace(/\.\.\./gu, '')).not.toMatch(/[!-/:-@[-`{-~]/u);
  });
});

describe('drawing another joke', () => {
  it.each([
    ['a different entry is taken at once', FIRST_JOKE, [0.5], 24, 1],
    ['the shown entry is drawn again until another comes', FIRST_JOKE, [0, 0.01, 0.999], 47, 3],
    ['the last entry, shown, is skipped', jokeList[47], [0.99999, 0], 0, 2],
  ])('%s', (_, shown, values, index, draws) => {
    let used = 0;
    const source = pinnedSource(...values);
    const counting = () => {
      used += 1;
      return source();
    };
    expect(drawNextJoke(shown, counting)).toBe(jokeList[index]);
    expect(used).toBe(draws);
  });

  it('compares texts, so an equal text elsewhere in a list is skipped too', () => {
    expect(drawNextJoke('甲', pinnedSource(0, 0.5, 0.9), ['甲', '甲', '乙'])).toBe('乙');
  });

  it('over many draws never repeats and gives each other joke about equally often', () => {
    const counts = new Map<string, number>();
    let shown = FIRST_JOKE;
    for (let i = 0; i < 47_000; i += 1) {
      const next = drawNextJoke(shown);
      expect(next).not.toBe(shown);
      counts.set(next, (counts.get(next) ?? 0) + 1);
      shown = next;
    }
    expect(counts.size).toBe(48);
    // About 1,000 each; a fair draw stays within ±25 % with overwhelming probability.
    for (const count of counts.values()) {
      expect(count).toBeGreaterThan(750);
      expect(count).toBeLessThan(1250);
    }
  });
});
