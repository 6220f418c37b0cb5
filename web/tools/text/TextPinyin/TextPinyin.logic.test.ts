import { pinyin } from 'pinyin-pro';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { CONVERSION_FAILED, toPinyin, type Spacing, type ToneStyle } from './TextPinyin.logic';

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
    expect(toPinyin(text, toneStyle, spacing)).toBe(expected);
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
    expect(toPinyin(text, toneStyle, spacing)).toBe(expected);
  });

  it('passes the text untrimmed with exactly the four options', () => {
    toPinyin('  中 \n', 'num', 'none');
    expect(convert).toHaveBeenCalledTimes(1);
    expect(convert.mock.calls[0]).toEqual(['  中 \n', { toneType: 'num', type: 'string', separator: '', v: true }]);
    toPinyin('中', 'symbol', 'space');
    expect(convert.mock.calls[1]).toEqual(['中', { toneType: 'symbol', type: 'string', separator: ' ', v: true }]);
  });

  it('gives an empty result for an empty text without calling the converter', () => {
    expect(toPinyin('', 'symbol', 'space')).toBe('');
    expect(convert).not.toHaveBeenCalled();
  });

  it('logs a converter failure and gives the failure message', () => {
    const failure = new Error('broken dictionary');
    convert.mockImplementationOnce(() => {
      throw failure;
    });
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(toPinyin('中国', 'symbol', 'space')).toBe(CONVERSION_FAILED);
    expect(CONVERSION_FAILED).toBe('转换出错，请检查输入');
    expect(log).toHaveBeenCalledWith(failure);
  });
});
