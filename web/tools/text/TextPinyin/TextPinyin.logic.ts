import { pinyin } from 'pinyin-pro';

/** Tone style, passed to the converter unchanged as its `toneType`. */
export type ToneStyle = 'symbol' | 'num' | 'none';
export type Spacing = 'space' | 'none';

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
 * The pinyin of `text`: one syllable per Chinese character (the reading chosen in the context of its
 * word), every other character an item of its own, items joined by one blank or by nothing. ü is written
 * v unless it carries the tone mark itself. The text is converted exactly as given, untrimmed; an empty
 * text gives an empty result without calling the converter. A converter failure is logged to the
 * console and gives `CONVERSION_FAILED`.
 */
export function toPinyin(text: string, toneStyle: ToneStyle, spacing: Spacing): string {
  if (text === '') return '';
  try {
    return pinyin(text, {
      toneType: toneStyle,
      type: 'string',
      separator: spacing === 'space' ? ' ' : '',
      v: true,
    });
  } catch (error) {
    console.error(error);
    return CONVERSION_FAILED;
  }
}
