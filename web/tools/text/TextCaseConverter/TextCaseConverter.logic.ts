import { isAsciiLowerLetter, isAsciiWordCharacter, isWhitespace } from '../characterClasses';

export type CaseMode = 'upper' | 'lower' | 'capitalize' | 'sentence' | 'inverse';

export interface CaseModeButton {
  mode: CaseMode;
  caption: string;
}

export const caseModeButtons: readonly CaseModeButton[] = [
  { mode: 'upper', caption: '全部大写' },
  { mode: 'lower', caption: '全部小写' },
  { mode: 'capitalize', caption: '首字母大写' },
  { mode: 'sentence', caption: '句首大写' },
  { mode: 'inverse', caption: '反转大小写' },
];

// The runtime's toUpperCase/toLowerCase are the Unicode default case conversion: full mappings,
// locale-independent, and final sigma in lower case. The locale-aware variants must not be used.
const toUpper = (text: string): string => text.toUpperCase();
const toLower = (text: string): string => text.toLowerCase();

const SENTENCE_END_MARKS: ReadonlySet<number> = new Set([0x2e, 0x21, 0x3f]); // . ! ?

function upperAsciiUnit(unit: number): string {
  return String.fromCharCode(isAsciiLowerLetter(unit) ? unit - 0x20 : unit);
}

/** Capitalises a-z at the start of every run of ASCII word characters; nothing else changes. */
function capitalizeWords(text: string): string {
  let result = '';
  let previousIsWord = false;
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    const isWord = isAsciiWordCharacter(unit);
    result += isWord && !previousIsWord ? upperAsciiUnit(unit) : text[i];
    previousIsWord = isWord;
  }
  return result;
}

/**
 * Lower-cases everything, then capitalises an ASCII word character that comes first apart from
 * whitespace, or whose last non-whitespace predecessor is ".", "!" or "?".
 */
function capitalizeSentences(text: string): string {
  const lowered = toLower(text);
  let result = '';
  let lastNonWhitespace = -1;
  for (let i = 0; i < lowered.length; i += 1) {
    const unit = lowered.charCodeAt(i);
    const startsSentence = lastNonWhitespace < 0 || SENTENCE_END_MARKS.has(lastNonWhitespace);
    result += isAsciiWordCharacter(unit) && startsSentence ? upperAsciiUnit(unit) : lowered[i];
    if (!isWhitespace(unit)) lastNonWhitespace = unit;
  }
  return result;
}

/** Swaps each UTF-16 code unit on its own, without neighbours, so surrogate halves stay as they are. */
function invertCase(text: string): string {
  let result = '';
  for (let i = 0; i < text.length; i += 1) {
    const unit = text[i];
    const upper = toUpper(unit);
    result += upper === unit ? toLower(unit) : upper;
  }
  return result;
}

export function convertCase(text: string, mode: CaseMode): string {
  switch (mode) {
    case 'upper':
      return toUpper(text);
    case 'lower':
      return toLower(text);
    case 'capitalize':
      return capitalizeWords(text);
    case 'sentence':
      return capitalizeSentences(text);
    case 'inverse':
      return invertCase(text);
  }
}
