import { isAsciiDigit, isAsciiLetter, isChineseCharacter, isWhitespace, LINE_FEED } from '../characterClasses';

/** The seven figures of a text; every count is a count of UTF-16 code units or of runs of them. */
export interface TextStats {
  total: number;
  noSpace: number;
  chinese: number;
  english: number;
  number: number;
  lines: number;
  paragraphs: number;
}

export const EMPTY_TEXT_STATS: TextStats = {
  total: 0,
  noSpace: 0,
  chinese: 0,
  english: 0,
  number: 0,
  lines: 0,
  paragraphs: 0,
};

/**
 * Lines are separated by line feeds only; a carriage return is plain whitespace here. All seven figures
 * come from one pass over the text, so that a text of megabytes is counted between two key presses.
 */
export function computeTextStats(text: string): TextStats {
  if (text === '') return { ...EMPTY_TEXT_STATS };
  let noSpace = 0;
  let chinese = 0;
  let english = 0;
  let number = 0;
  let lines = 1;
  let paragraphs = 0;
  let inLetters = false;
  let inDigits = false;
  let lineHasContent = false;
  for (let i = 0; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    const letter = isAsciiLetter(unit);
    const digit = isAsciiDigit(unit);
    if (letter && !inLetters) english += 1;
    if (digit && !inDigits) number += 1;
    inLetters = letter;
    inDigits = digit;
    if (unit === LINE_FEED) {
      lines += 1;
      if (lineHasContent) paragraphs += 1;
      lineHasContent = false;
    } else if (!isWhitespace(unit)) {
      noSpace += 1;
      lineHasContent = true;
      if (isChineseCharacter(unit)) chinese += 1;
    }
  }
  if (lineHasContent) paragraphs += 1;
  return { total: text.length, noSpace, chinese, english, number, lines, paragraphs };
}
