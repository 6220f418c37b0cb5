export const LOWERCASE_LETTERS = 'abcdefghijklmnopqrstuvwxyz';
export const UPPERCASE_LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ';
export const DIGITS = '0123456789';
export const SYMBOLS = '!@#$%^&*()_+~`|}{[]:;?><,./-=';

export const MIN_LENGTH = 4;
export const MAX_LENGTH = 64;
export const DEFAULT_LENGTH = 16;

/** Which character sets take part in a password. */
export interface CharacterSets {
  includeUppercase: boolean;
  includeLowercase: boolean;
  includeDigits: boolean;
  includeSymbols: boolean;
}

/** The sets on opening: letters and digits, no symbols. */
export const DEFAULT_SETS: CharacterSets = {
  includeUppercase: true,
  includeLowercase: true,
  includeDigits: true,
  includeSymbols: false,
};

/** The sets switched on, joined in the order lower case, upper case, digits, symbols (91 characters at most). */
export function buildAlphabet(sets: CharacterSets): string {
  return (
    (sets.includeLowercase ? LOWERCASE_LETTERS : '') +
    (sets.includeUppercase ? UPPERCASE_LETTERS : '') +
    (sets.includeDigits ? DIGITS : '') +
    (sets.includeSymbols ? SYMBOLS : '')
  );
}

export type PasswordStrength = 'weak' | 'medium' | 'strong';

/** The badge's label and the classes of its dot (a 0.5 rem disc in the rating's colour) for each rating. */
export const STRENGTH_BADGES: Record<PasswordStrength, { label: string; dotClass: string }> = {
  weak: { label: '弱', dotClass: 'h-2 w-2 rounded-full bg-red-500' },
  medium: { label: '中', dotClass: 'h-2 w-2 rounded-full bg-yellow-500' },
  strong: { label: '强', dotClass: 'h-2 w-2 rounded-full bg-green-500' },
};

/**
 * One point each for: more than 8 characters, more than 12, an upper-case letter A-Z, a digit, and a
 * character that is neither an ASCII letter nor a digit. 0-2 points are weak, 3-4 medium, 5 strong.
 * Lower-case letters earn nothing.
 */
export function scorePassword(text: string): PasswordStrength {
  const length = [...text].length;
  const points = [length > 8, length > 12, /[A-Z]/.test(text), /[0-9]/.test(text), /[^A-Za-z0-9]/.test(text)].filter(
    Boolean,
  ).length;
  if (points < 3) return 'weak';
  return points < 5 ? 'medium' : 'strong';
}

/** Fills `bytes` with random bytes, or throws. */
export type RandomBytes = (bytes: Uint8Array) => void;

/** The system's cryptographically secure source. */
export const secureRandomBytes: RandomBytes = (bytes) => {
  crypto.getRandomValues(bytes);
};

/** The most bytes that one call of `crypto.getRandomValues` fills. */
const MAX_RANDOM_BYTES = 65_536;

/**
 * `count` indices, each uniform over 0 to n − 1 (n from 1 to 256), from random bytes. A byte at or above
 * the largest multiple of n that fits in 256 is thrown away and drawn again (rejection sampling), so every
 * index is exactly equally likely; taking every byte modulo n would favour the low indices. Throws when
 * `randomBytes` throws.
 */
export function drawIndices(count: number, n: number, randomBytes: RandomBytes = secureRandomBytes): number[] {
  if (!Number.isInteger(n) || n < 1 || n > 256) throw new RangeError(`alphabet size ${n} is not 1 to 256`);
  const limit = 256 - (256 % n);
  const indices: number[] = [];
  while (indices.length < count) {
    const bytes = new Uint8Array(Math.min(count - indices.length, MAX_RANDOM_BYTES));
    randomBytes(bytes);
    for (const byte of bytes) if (byte < limit) indices.push(byte % n);
  }
  return indices;
}

/**
 * A password of `length` characters drawn independently and uniformly from `alphabet` with the secure
 * source; "" for an empty alphabet; null when the source fails, so that no weaker password stands in.
 */
export function makePassword(length: number, alphabet: string, randomBytes: RandomBytes = secureRandomBytes): string | null {
  if (alphabet === '') return '';
  try {
    return drawIndices(length, alphabet.length, randomBytes)
      .map((index) => alphabet[index])
      .join('');
  } catch {
    return null;
  }
}

/** The password on display and its rating. */
export interface ShownPassword {
  password: string;
  strength: PasswordStrength;
}

/**
 * A new password of `length` from the switched-on `sets`, rated. With no set on, or when the secure
 * source fails, the panel shows no password and the rating of `previous` stays.
 */
export function freshPassword(
  length: number,
  sets: CharacterSets,
  previous: PasswordStrength,
  randomBytes: RandomBytes = secureRandomBytes,
): ShownPassword {
  const password = makePassword(length, buildAlphabet(sets), randomBytes);
  return password ? { password, strength: scorePassword(password) } : { password: '', strength: previous };
}
