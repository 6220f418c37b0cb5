import { isAsciiLowerLetter } from '../characterClasses';
import { syllableTable } from './syllableTable';

const NO_CHARACTERS: readonly string[] = Object.freeze([]);

/**
 * The table key a typed text stands for: the text lower-cased by the locale-independent default mapping
 * (so A-Z, the Kelvin sign and capital I with dot above give small letters), then every UTF-16 unit
 * outside a-z dropped — blanks, digits, apostrophes, ü and other accented letters, full-width letters,
 * Chinese characters. The result may be empty.
 */
export function toSyllableKey(text: string): string {
  const lower = text.toLowerCase();
  let key = '';
  for (let i = 0; i < lower.length; i++) {
    if (isAsciiLowerLetter(lower.charCodeAt(i))) key += lower[i];
  }
  return key;
}

/**
 * The characters listed for exactly the syllable `key`, in display order with their repeats — the
 * table's own frozen list, not a copy — or an empty list when `key` is not a syllable of the table.
 */
export function charactersForKey(key: string): readonly string[] {
  return syllableTable.get(key) ?? NO_CHARACTERS;
}

/** The characters shown for a typed text: `charactersForKey(toSyllableKey(text))`. */
export function matchCharacters(text: string): readonly string[] {
  return charactersForKey(toSyllableKey(text));
}
