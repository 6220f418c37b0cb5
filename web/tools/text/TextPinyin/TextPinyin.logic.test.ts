import { pinyin } from 'pinyin-pro';
import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  CONVERSION_FAILED,
  displayBlocks,
  PinyinConverter,
  pinyinPieces,
  toPinyin,
  type Spacing,
  type ToneStyle,
} from './TextPinyin.logic';

vi.mock('pinyin-pro', async (importOriginal) => {
  const actual = await importOriginal<typeof import('pinyin-pro')>();
  return { ...actual, pinyin: vi.fn(actual.pinyin) };
});

const convert = vi.mocked(pinyin);

afterEach(() => {
  convert.mockClear();
  vi.restoreAllMocks();
});

// Tone-marked letters as escapes so that no editor normalisation can change them.
const o1 = '\u014d'; // ō
const o2 = '\u00f3'; // ó
const e4 = '\u00e8'; // è
const i3 = '\u01d0'; // ǐ
const a3 = '\u01ce'; // ǎ
const v4 = '\u01dc'; // ǜ
const v3 = '\u01da'; // ǚ
const i1 = '\u012b'; // ī
const a1 = '\u0101'; // ā
const emoji = '\u{1F600}';

describe('toPinyin', () => {
  it.each<[string, ToneStyle, Spacing, string]>([
    ['中国', 'symbol', 'space', `zh${o1}ng gu${o2}`],
    ['中国', 'symbol', 'none', `zh${o1}nggu${o2}`],
    ['中国', 'num', 'space', 'zhong1 guo2'],
    ['中国', 'num', 'none', 'zhong1guo2'],
    ['中国', 'none', 'space', 'zhong guo'],
    ['中国', 'none', 'none', 'zhongguo'],
    ['这个', 'symbol', 'space', `zh${e4} ge`],
    ['这个', 'num', 'space', 'zhe4 ge0'],
    ['这个', 'none', 'space', 'zhe ge'],
    ['绿色', 'symbol', 'space', `l${v4} s${e4}`],
    ['绿色', 'num', 'space', 'lv4 se4'],
    ['绿色', 'none', 'space', 'lv se'],
    ['略', 'symbol', 'space', `lv${e4}`],
    ['略', 'num', 'space', 'lve4'],
    ['略', 'none', 'space', 'lve'],
    ['女', 'symbol', 'space', `n${v3}`],
    ['女', 'num', 'space', 'nv3'],
    ['女', 'none', 'space', 'nv'],
    ['西安', 'symbol', 'none', `x${i1}${a1}n`],
    ['西安', 'none', 'none', 'xian'],
    ['银行', 'symbol', 'space', `y\u00edn h\u00e1ng`],
    ['行', 'symbol', 'space', `x\u00edng`],
  ])('%s as %s with %s spacing', (text, toneStyle, spacing, expected) => {
    expect(toPinyin(pinyin, text, toneStyle, spacing)).toBe(expected);
  });

  it.each<[string, ToneStyle, Spacing, string]>([
    ['你好，world 123', 'symbol', 'space', `n${i3} h${a3}o \uff0c w o r l d   1 2 3`],
    ['你好，world 123', 'symbol', 'none', `n${i3}h${a3}o\uff0cworld 123`],
    ['你好，world 123', 'none', 'space', 'ni hao \uff0c w o r l d   1 2 3'],
    ['abc', 'symbol', 'space', 'a b c'],
    ['abc', 'none', 'space', 'a b c'],
    ['abc', 'symbol', 'none', 'abc'],
    ['中\n国', 'symbol', 'space', `zh${o1}ng \n gu${o2}`],
    ['中\n国', 'symbol', 'none', `zh${o1}ng\ngu${o2}`],
    [' ', 'symbol', 'space', ' '],
    ['  ', 'symbol', 'space', '   '],
    ['  ', 'symbol', 'none', '  '],
    [`你${emoji}好`, 'symbol', 'space', `n${i3} ${emoji} h${a3}o`],
  ])('keeps other characters as items: %j as %s with %s spacing', (text, toneStyle, spacing, expected) => {
    expect(toPinyin(pinyin, text, toneStyle, spacing)).toBe(expected);
  });

  it('passes the text untrimmed with exactly the four options', () => {
    toPinyin(pinyin, '  中 \n', 'num', 'none');
    expect(convert).toHaveBeenCalledTimes(1);
    expect(convert.mock.calls[0]).toEqual(['  中 \n', { toneType: 'num', type: 'string', separator: '', v: true }]);
    toPinyin(pinyin, '中', 'symbol', 'space');
    expect(convert.mock.calls[1]).toEqual(['中', { toneType: 'symbol', type: 'string', separator: ' ', v: true }]);
  });

  it('gives an empty result for an empty text without calling the converter', () => {
    expect(toPinyin(pinyin, '', 'symbol', 'space')).toBe('');
    expect(convert).not.toHaveBeenCalled();
  });

  it('logs a converter failure and gives the failure message', () => {
    const failure = new Error('broken dictionary');
    convert.mockImplementationOnce(() => {
      throw failure;
    });
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(toPinyin(pinyin, '中国', 'symbol', 'space')).toBe(CONVERSION_FAILED);
    expect(CONVERSION_FAILED).toBe('转换出错，请检查输入');
    expect(log).toHaveBeenCalledWith(failure);
  });
});

describe('PinyinConverter', () => {
  const STYLES: ToneStyle[] = ['symbol', 'num', 'none'];
  const SPACINGS: Spacing[] = ['space', 'none'];
  // Characters whose readings depend on their neighbours (一, 不, 了, 々) and others, each followed by one
  // of the characters texts are cut after, a Latin word, digits, an emoji or ü, in random order.
  const chinese = ['一', '不', '了', '々', '说', '中', '好', '行'];
  const others = ['\n', ' ', '，', '。', '！', '？', '、', '\u3000', '\t', ':', ';', '.', ',', '!', '?', 'hello', 'W', '123',
    '\u{1F600}', 'ü'];
  const randomText = (seed: number, length: number) => {
    let state = seed;
    const next = (n: number) => {
      state = (state * 1103515245 + 12345) % 2147483648;
      return state % n;
    };
    let text = '';
    while (text.length < length) text += (next(2) === 0 ? chinese[next(chinese.length)] : '') + others[next(others.length)];
    return text;
  };

  it('cuts a long text into pieces that hold it whole, a short one not at all', () => {
    const text = randomText(3, 30_000);
    const pieces = pinyinPieces(text);
    expect(pieces.join('')).toBe(text);
    expect(pieces.length).toBeGreaterThan(10);
    expect(pinyinPieces('中国\n'.repeat(1000))).toEqual(['中国\n'.repeat(1000)]);
  });

  // Without two Chinese characters side by side the text holds no word, so the readings do not hang on how
  // the converter scores words. It scores the words of a long text with a product that it rescales as it
  // shrinks, and misreads a few at places that depend on their distance to the text's end (银行 followed
  // by 23 or 24 letters reads yín xíng, followed by 22 or 25 yín háng): there pieces and the whole differ.
  it.each([1, 2, 3])('converts a long text to exactly the pinyin of the whole text (text %i)', (seed) => {
    const text = randomText(seed, 12_000);
    const converter = new PinyinConverter(pinyin);
    for (const toneStyle of STYLES) {
      for (const spacing of SPACINGS) {
        expect(converter.convert(text, toneStyle, spacing)).toBe(toPinyin(pinyin, text, toneStyle, spacing));
      }
    }
  });

  it('converts again only the pieces an edit touched, and everything after an option change', () => {
    const text = randomText(4, 40_000);
    const converter = new PinyinConverter(pinyin);
    converter.convert(text, 'symbol', 'space');
    const wholeCalls = convert.mock.calls.length;
    expect(wholeCalls).toBe(new Set(pinyinPieces(text)).size);

    convert.mockClear();
    const edited = `${text.slice(0, 20_000)}好${text.slice(20_000)}`;
    const result = converter.convert(edited, 'symbol', 'space');
    expect(convert.mock.calls.length).toBeLessThanOrEqual(2);
    expect(result).toBe(new PinyinConverter(pinyin).convert(edited, 'symbol', 'space'));

    convert.mockClear();
    expect(converter.convert(edited, 'num', 'space')).toBe(new PinyinConverter(pinyin).convert(edited, 'num', 'space'));
    convert.mockClear();
    converter.convert(edited, 'num', 'none');
    expect(convert.mock.calls.length).toBe(new Set(pinyinPieces(edited)).size);
  });

  it('gives a short text to the converter whole, and the empty text not at all', () => {
    const converter = new PinyinConverter(pinyin);
    expect(converter.convert('  中 \n', 'num', 'none')).toBe(' zhong1 \n'.replace(/^/, ' '));
    expect(convert.mock.calls).toEqual([['  中 \n', { toneType: 'num', type: 'string', separator: '', v: true }]]);
    expect(converter.convert('', 'num', 'none')).toBe('');
    expect(convert).toHaveBeenCalledTimes(1);
  });

  it('logs a failure and gives the failure message, keeping what it had converted', () => {
    const text = randomText(5, 20_000);
    const converter = new PinyinConverter(pinyin);
    const expected = converter.convert(text, 'symbol', 'space');
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    convert.mockImplementationOnce(() => {
      throw new Error('broken');
    });
    expect(converter.convert(`好${text}`, 'symbol', 'space')).toBe(CONVERSION_FAILED);
    expect(log).toHaveBeenCalledTimes(1);
    convert.mockClear();
    expect(converter.convert(text, 'symbol', 'space')).toBe(expected);
    expect(convert).not.toHaveBeenCalled();
  });
});

describe('displayBlocks', () => {
  it('keeps a result under 100,000 code units whole', () => {
    const result = 'zh\u014dng '.repeat(16_000);
    expect(displayBlocks(result)).toEqual([result]);
  });

  it.each([
    ['blanks', 'zh\u014dng gu\u00f3 \n '.repeat(20_000)],
    ['no blank at all', 'zh\u014dnggu\u00f3'.repeat(20_000)],
    ['emoji', `a${emoji}`.repeat(60_000)],
  ])('cuts a long result with %s into blocks that join to it, after a blank or line feed where there is one', (_name, result) => {
    const blocks = displayBlocks(result);
    expect(blocks.join('')).toBe(result);
    expect(blocks.length).toBeGreaterThan(5);
    for (const block of blocks.slice(0, -1)) {
      expect(block.length).toBeGreaterThanOrEqual(16_384);
      expect(block.length).toBeLessThanOrEqual(16_384 + 1_025);
      if (result.includes(' ')) expect(block).toMatch(/[ \n]$/);
      expect(block.charCodeAt(block.length - 1)).not.toSatisfy((unit: number) => unit >= 0xd800 && unit <= 0xdbff);
    }
  });
});
