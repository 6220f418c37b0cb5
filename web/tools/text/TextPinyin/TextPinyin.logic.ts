/** Tone style, passed to the converter unchanged as its `toneType`. */
export type ToneStyle = 'symbol' | 'num' | 'none';
export type Spacing = 'space' | 'none';

/**
 * The converter's call as this tool makes it: pinyin-pro's `pinyin`, which holds its dictionary and is
 * loaded apart from the view (`loadPinyin`), so it is passed in.
 */
export type PinyinOf = (text: string, options: { toneType: ToneStyle; type: 'string'; separator: string; v: true }) => string;

/** The tone styles in button order. */
export const TONE_STYLES: ReadonlyArray<{ value: ToneStyle; caption: string }> = [
  { value: 'symbol', caption: '带声调 (h\u00e0n)' },
  { value: 'num', caption: '数字声调 (han4)' },
  { value: 'none', caption: '无声调 (han)' },
];

/** The spacings in button order. */
export const SPACINGS: ReadonlyArray<{ value: Spacing; caption: string }> = [
  { value: 'space', caption: '空格隔开' },
  { value: 'none', caption: '紧凑无缝' },
];

/** Shown, and copied, in place of a result when the converter throws. */
export const CONVERSION_FAILED = '转换出错，请检查输入';

/**
 * The pinyin of `text` by `pinyinOf`: one syllable per Chinese character (the reading chosen in the context of its
 * word), every other character an item of its own, items joined by one blank or by nothing. ü is written
 * v unless it carries the tone mark itself. The text is converted exactly as given, untrimmed; an empty
 * text gives an empty result without calling the converter. A converter failure is logged to the
 * console and gives `CONVERSION_FAILED`.
 */
export function toPinyin(pinyinOf: PinyinOf, text: string, toneStyle: ToneStyle, spacing: Spacing): string {
  try {
    return convertWithLibrary(pinyinOf, text, toneStyle, spacing);
  } catch (error) {
    console.error(error);
    return CONVERSION_FAILED;
  }
}

function convertWithLibrary(pinyinOf: PinyinOf, text: string, toneStyle: ToneStyle, spacing: Spacing): string {
  if (text === '') return '';
  return pinyinOf(text, { toneType: toneStyle, type: 'string', separator: separatorOf(spacing), v: true });
}

function separatorOf(spacing: Spacing): string {
  return spacing === 'space' ? ' ' : '';
}

// Texts up to this length are converted in one call, exactly as given.
const ONE_CALL_LIMIT = 4096;
// A piece is cut only once it is this long, so that pieces are few; and only where a hash of the last
// units it holds hits, so that a cut depends on the text around it and not on where earlier cuts fell:
// an edit moves the cuts near it, and every other piece is found again unchanged.
const SHORTEST_PIECE = 512;
const LINE_CUT_MASK = 0x7;
const OTHER_CUT_MASK = 0x7f;
const CUT_HASH_WIDTH = 8;
// No word of the converter's dictionary holds these, and none of them has a reading; the readings that
// depend on a neighbour (一, 不, 了, 々) read such a character as "no Chinese neighbour", just as they
// read the start or end of a text. So a text converts to the same result cut after any of them.
const CUT_AFTER = new Set([...'\n\t !,.:;?\u3000\u3001\u3002\uff01\uff0c\uff1a\uff1b\uff1f'].map((unit) => unit.charCodeAt(0)));
const LINE_FEED = 0x0a;

function hashOfUnitsEndingAt(text: string, end: number): number {
  let hash = 0;
  for (let i = end - CUT_HASH_WIDTH + 1; i <= end; i += 1) hash = Math.imul(hash ^ text.charCodeAt(i), 0x9e3779b1);
  return hash >>> 16;
}

/**
 * `text` cut into pieces whose pinyin, joined with the separator, is the pinyin of the whole text. A
 * text up to 4,096 code units is one piece; a longer one is cut after line feeds, blanks and punctuation.
 */
export function pinyinPieces(text: string): string[] {
  if (text.length <= ONE_CALL_LIMIT) return [text];
  const pieces: string[] = [];
  let start = 0;
  for (let i = start + SHORTEST_PIECE - 1; i < text.length; i += 1) {
    const unit = text.charCodeAt(i);
    if (!CUT_AFTER.has(unit)) continue;
    if ((hashOfUnitsEndingAt(text, i) & (unit === LINE_FEED ? LINE_CUT_MASK : OTHER_CUT_MASK)) !== 0) continue;
    pieces.push(text.slice(start, i + 1));
    start = i + 1;
    i += SHORTEST_PIECE - 1;
  }
  if (start < text.length) pieces.push(text.slice(start));
  return pieces;
}

/**
 * Converts texts as `toPinyin` does, a piece at a time (`pinyinPieces`), and keeps the pieces of the last
 * text with their pinyin, so that after an edit only the pieces it touched are converted again. Working
 * a piece at a time also bounds the converter's working memory, which grows with the text it is given.
 */
export class PinyinConverter {
  constructor(private readonly pinyinOf: PinyinOf) {}

  private converted = new Map<string, string>();
  private convertedAs = '';

  /** The whole conversion at once. */
  convert(text: string, toneStyle: ToneStyle, spacing: Spacing): string {
    const work = this.convertStepwise(text, toneStyle, spacing);
    for (;;) {
      const step = work.next();
      if (step.done) return step.value;
    }
  }

  /** The conversion as steps of one piece each; the generator's return value is the result. */
  *convertStepwise(text: string, toneStyle: ToneStyle, spacing: Spacing): Generator<void, string> {
    const options = `${toneStyle} ${spacing}`;
    const known = options === this.convertedAs ? this.converted : new Map<string, string>();
    const kept = new Map<string, string>();
    const results: string[] = [];
    try {
      for (const piece of pinyinPieces(text)) {
        let result = known.get(piece) ?? kept.get(piece);
        if (result === undefined) {
          result = convertWithLibrary(this.pinyinOf, piece, toneStyle, spacing);
          yield;
        }
        kept.set(piece, result);
        results.push(result);
      }
    } catch (error) {
      console.error(error);
      return CONVERSION_FAILED;
    }
    this.converted = kept;
    this.convertedAs = options;
    return results.join(separatorOf(spacing));
  }
}

// A result from this length on is shown in blocks that the engine lays out only while they are near the
// screen: laid out whole, the 13 million characters of a 5 MB text's result took more memory than
// everything else in the page.
const BLOCKS_FROM_LENGTH = 100_000;
const BLOCK_LENGTH = 16_384;
const BLOCK_END_SEARCH = 1_024;

/**
 * A long result cut into blocks for display, each ending after a line feed or a blank where one stands
 * within 1,024 code units of the block's length, never inside a surrogate pair; joined they are the
 * result. A result shorter than 100,000 code units is one block.
 */
export function displayBlocks(result: string): string[] {
  if (result.length < BLOCKS_FROM_LENGTH) return [result];
  const blocks: string[] = [];
  let start = 0;
  while (result.length - start > BLOCK_LENGTH) {
    const searchFrom = start + BLOCK_LENGTH;
    const lineEnd = result.indexOf('\n', searchFrom);
    const blankEnd = result.indexOf(' ', searchFrom);
    let end = [lineEnd, blankEnd].filter((at) => at !== -1 && at < searchFrom + BLOCK_END_SEARCH).sort((a, b) => a - b)[0];
    end = end === undefined ? searchFrom : end + 1;
    const last = result.charCodeAt(end - 1);
    if (last >= 0xd800 && last <= 0xdbff) end += 1;
    blocks.push(result.slice(start, end));
    start = end;
  }
  if (start < result.length) blocks.push(result.slice(start));
  return blocks;
}
