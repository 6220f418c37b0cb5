import {
  countRuns,
  isAsciiDigit,
  isAsciiLetter,
  isBlank,
  isChineseCharacter,
  isWhitespace,
} from '../characterClasses';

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

function countUnits(text: string, inClass: (unit: number) => boolean): number {
  let count = 0;
  for (let i = 0; i < text.length; i += 1) if (inClass(text.charCodeAt(i))) count += 1;
  return count;
}

/** Lines are separated by line feeds only; a carriage return is plain whitespace here. */
export function computeTextStats(text: string): TextStats {
  if (text === '') return { ...EMPTY_TEXT_STATS };
  const lines = text.split('\n');
  return {
    total: text.length,
    noSpace: countUnits(text, (unit) => !isWhitespace(unit)),
    chinese: countUnits(text, isChineseCharacter),
    english: countRuns(text, isAsciiLetter),
    number: countRuns(text, isAsciiDigit),
    lines: lines.length,
    paragraphs: lines.filter((line) => !isBlank(line)).length,
  };
}
