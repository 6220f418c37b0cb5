import { describe, expect, it } from 'vitest';
import {
  buildAlphabet,
  drawIndices,
  freshPassword,
  makePassword,
  scorePassword,
  SYMBOLS,
  type CharacterSets,
  type RandomBytes,
} from './PasswordGenerator.logic';

const sets = (upper: boolean, lower: boolean, digits: boolean, symbols: boolean): CharacterSets => ({
  includeUppercase: upper,
  includeLowercase: lower,
  includeDigits: digits,
  includeSymbols: symbols,
});

/** A byte source that hands out the given bytes in order and fails when they run out. */
function pinnedBytes(values: number[]): RandomBytes {
  let next = 0;
  return (bytes) => {
    for (let i = 0; i < bytes.length; i++) {
      if (next >= values.length) throw new Error('pinned bytes used up');
      bytes[i] = values[next++];
    }
  };
}

/**
 * Pearson's chi-square statistic of `indices` against the uniform distribution over 0 to n − 1.
 * With n − 1 = 90 degrees of freedom the statistic exceeds 170 with a probability below one in a
 * million when the draw is uniform.
 */
function chiSquare(indices: number[], n: number): number {
  const counts = new Array<number>(n).fill(0);
  for (const index of indices) counts[index]++;
  const expected = indices.length / n;
  return counts.reduce((sum, count) => sum + (count - expected) ** 2 / expected, 0);
}
const CHI_SQUARE_LIMIT_90 = 170;

describe('character sets', () => {
  it('holds the 29 symbols, each once and none a letter or digit', () => {
    expect([...SYMBOLS].map((c) => c.charCodeAt(0).toString(16).toUpperCase())).toEqual(
      '21 40 23 24 25 5E 26 2A 28 29 5F 2B 7E 60 7C 7D 7B 5B 5D 3A 3B 3F 3E 3C 2C 2E 2F 2D 3D'.split(' '),
    );
  });

  it.each([
    [sets(true, true, true, false), 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'],
    [sets(true, true, true, true), `abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789${SYMBOLS}`],
    [sets(true, false, false, true), `ABCDEFGHIJKLMNOPQRSTUVWXYZ${SYMBOLS}`],
    [sets(false, false, true, false), '0123456789'],
    [sets(false, false, false, false), ''],
  ])('joins lower case, upper case, digits, symbols in that order: %o', (switches, alphabet) => {
    expect(buildAlphabet(switches)).toBe(alphabet);
    expect(new Set(alphabet).size).toBe(alphabet.length);
  });
});

describe('scorePassword', () => {
  it.each([
    ['abcd', 'weak'], // 0 points
    ['abcdefghijklmnop', 'weak'], // long, but lower case only: 2
    ['Abcdefgh', 'weak'], // upper case only: 1
    ['Ab1!efgh', 'medium'], // 8 characters with all kinds: 3
    ['Ab1!efghijkl', 'medium'], // 12 characters: 4
    ['Ab1!efghijklm', 'strong'], // 13 characters: 5
    ['!@#$%^&*()_+~`|}', 'medium'], // symbols only, 16: 3
    ['123456789', 'weak'], // digits only, 9: 2
    ['123456789012', 'weak'], // digits only, 12: 2
    ['1234567890123', 'medium'], // digits only, 13: 3
    ['abcdefghijklmnoP', 'medium'], // default sets, no digit drawn: 3
    ['abcdefghijklmnop1', 'medium'],
    ['abcdefghijklmnÄp', 'medium'], // a letter outside A-Z counts as a symbol
    ['', 'weak'],
  ])('%j is %s', (text, strength) => {
    expect(scorePassword(text)).toBe(strength);
  });
});

describe('drawIndices', () => {
  it.each([
    // n = 91: bytes 182 and above are thrown away.
    [91, [255, 181, 182, 0, 91], [90, 0, 0]],
    // n = 62: the limit is 248.
    [62, [248, 247, 62, 253, 5], [61, 0, 5]],
    // n = 10: the limit is 250.
    [10, [250, 251, 249, 10], [9, 0]],
    // n = 1: every byte gives 0.
    [1, [255, 0], [0, 0]],
    // n = 256: every byte stands as it is.
    [256, [255, 7], [255, 7]],
  ])('n = %i turns bytes %j into %j', (n, bytes, expected) => {
    expect(drawIndices(expected.length, n, pinnedBytes(bytes))).toEqual(expected);
  });

  it('passes on a failure of the byte source', () => {
    expect(() =>
      drawIndices(4, 10, () => {
        throw new DOMException('no entropy', 'QuotaExceededError');
      }),
    ).toThrow('no entropy');
  });

  it('is uniform over 91 characters by a chi-square check that a modulo draw fails', () => {
    const n = 91;
    const draws = n * 1000;
    const secure = drawIndices(draws, n);
    expect(Math.min(...secure)).toBe(0);
    expect(Math.max(...secure)).toBe(n - 1);
    expect(chiSquare(secure, n)).toBeLessThan(CHI_SQUARE_LIMIT_90);

    // The same check on bytes taken modulo 91, which makes 0 to 73 half again as likely as 74 to 90.
    const bytes = new Uint8Array(draws);
    for (let start = 0; start < draws; start += 65_536) crypto.getRandomValues(bytes.subarray(start, start + 65_536));
    const modulo = Array.from(bytes, (byte) => byte % n);
    expect(chiSquare(modulo, n)).toBeGreaterThan(CHI_SQUARE_LIMIT_90);
  });

  it('gives every index equally often from a source that gives every byte equally often', () => {
    // 0, 1, …, 255 eight times: rejection keeps 8 × 182 bytes, 16 for each of the 91 indices.
    const cycle = Array.from({ length: 256 * 8 }, (_, i) => i % 256);
    const indices = drawIndices(8 * 182, 91, pinnedBytes(cycle));
    const counts = new Array<number>(91).fill(0);
    for (const index of indices) counts[index]++;
    expect(new Set(counts)).toEqual(new Set([16]));
  });
});

describe('makePassword', () => {
  it('draws each character from the alphabet at the drawn index', () => {
    expect(makePassword(4, 'abcdefghijklmnopqrstuvwxyz', pinnedBytes([0, 25, 26, 255, 234, 100]))).toBe('azaw');
  });

  it.each([
    [4, sets(false, true, false, false), /^[a-z]{4}$/],
    [64, sets(true, true, true, true), /^[A-Za-z0-9!-/:-@[-`{-~]{64}$/],
    [16, sets(false, false, false, true), /^[!@#$%^&*()_+~`|}{[\]:;?><,./\-=]{16}$/],
  ])('with the secure source has length %i from the switched-on sets', (length, switches, shape) => {
    expect(makePassword(length, buildAlphabet(switches))).toMatch(shape);
  });

  it('is empty without any set, and null (no password) when the secure source fails', () => {
    expect(makePassword(16, '')).toBe('');
    expect(
      makePassword(16, 'abc', () => {
        throw new Error('getRandomValues is not available');
      }),
    ).toBeNull();
  });
});

describe('freshPassword', () => {
  const failing: RandomBytes = () => {
    throw new Error('no secure source');
  };
  it.each([
    ['rates a new password', sets(false, true, false, false), pinnedBytes([0, 1, 2, 3]), { password: 'abcd', strength: 'weak' }],
    ['keeps the rating without any set', sets(false, false, false, false), pinnedBytes([]), { password: '', strength: 'strong' }],
    ['keeps the rating when the source fails', sets(true, true, true, true), failing, { password: '', strength: 'strong' }],
  ])('%s', (_, chosen, source, expected) => {
    expect(freshPassword(4, chosen, 'strong', source)).toEqual(expected);
  });
});
