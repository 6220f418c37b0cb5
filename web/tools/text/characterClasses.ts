// Character classes shared by the text tools. A text is a sequence of UTF-16 code units and every class
// is tested on one code unit at a time, so neither half of a surrogate pair belongs to any class. The
// sets are fixed and locale-independent on purpose: they must not follow `\s`, `\w` or the runtime's
// Unicode version.

const WHITESPACE_UNITS: ReadonlySet<number> = new Set([
  0x0009, 0x000a, 0x000b, 0x000c, 0x000d, 0x0020, 0x00a0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
  0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000,
  0xfeff,
]);

export const LINE_FEED = 0x000a;

export function isWhitespace(unit: number): boolean {
  // The two ranges that hold most text (ASCII apart from its blanks, and the ideographs) answer without
  // the set, which the statistics ask once per code unit of texts of megabytes.
  if (unit > 0x20 && unit < 0x7f) return false;
  if (unit > 0x3000 && unit < 0xfeff) return false;
  return WHITESPACE_UNITS.has(unit);
}

export function isAsciiLetter(unit: number): boolean {
  return (unit >= 0x41 && unit <= 0x5a) || (unit >= 0x61 && unit <= 0x7a);
}

export function isAsciiLowerLetter(unit: number): boolean {
  return unit >= 0x61 && unit <= 0x7a;
}

export function isAsciiDigit(unit: number): boolean {
  return unit >= 0x30 && unit <= 0x39;
}

export function isAsciiWordCharacter(unit: number): boolean {
  return isAsciiLetter(unit) || isAsciiDigit(unit) || unit === 0x5f;
}

export function isChineseCharacter(unit: number): boolean {
  return unit >= 0x4e00 && unit <= 0x9fa5;
}

export function isLineFeed(unit: number): boolean {
  return unit === LINE_FEED;
}

/** Removes the whitespace code units at both ends of `text`. */
export function trim(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && isWhitespace(text.charCodeAt(start))) start += 1;
  while (end > start && isWhitespace(text.charCodeAt(end - 1))) end -= 1;
  return text.slice(start, end);
}

/** True when nothing is left of `text` after trimming (the empty text included). */
export function isBlank(text: string): boolean {
  for (let i = 0; i < text.length; i += 1) {
    if (!isWhitespace(text.charCodeAt(i))) return false;
  }
  return true;
}

export interface Run {
  /** Index of the run's first code unit. */
  start: number;
  /** Index just past the run's last code unit. */
  end: number;
}

/** The maximal stretches of adjacent code units that all belong to `inClass`, in text order. */
export function runsOf(text: string, inClass: (unit: number) => boolean): Run[] {
  const runs: Run[] = [];
  let start = -1;
  for (let i = 0; i < text.length; i += 1) {
    if (inClass(text.charCodeAt(i))) {
      if (start < 0) start = i;
    } else if (start >= 0) {
      runs.push({ start, end: i });
      start = -1;
    }
  }
  if (start >= 0) runs.push({ start, end: text.length });
  return runs;
}

/** The number of runs of `inClass` in `text`, without building them. */
export function countRuns(text: string, inClass: (unit: number) => boolean): number {
  let count = 0;
  let inside = false;
  for (let i = 0; i < text.length; i += 1) {
    const member = inClass(text.charCodeAt(i));
    if (member && !inside) count += 1;
    inside = member;
  }
  return count;
}

/**
 * Positions (0 to `text.length`) where exactly one side is an ASCII word character; the text's start
 * and end count as non-word sides.
 */
export function wordBoundaries(text: string): number[] {
  const positions: number[] = [];
  let previousIsWord = false;
  for (let i = 0; i <= text.length; i += 1) {
    const currentIsWord = i < text.length && isAsciiWordCharacter(text.charCodeAt(i));
    if (currentIsWord !== previousIsWord) positions.push(i);
    previousIsWord = currentIsWord;
  }
  return positions;
}
