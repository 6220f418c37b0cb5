import { isWhitespace } from '../characterClasses';

export const capitalDigits = ['零', '壹', '贰', '叁', '肆', '伍', '陆', '柒', '捌', '玖'] as const;
export const placeUnits = ['', '拾', '佰', '仟'] as const;
export const groupUnits = ['元', '万', '亿'] as const;
export const fractionUnits = ['角', '分'] as const;

export const NEGATIVE_PREFIX = '欠';
export const WHOLE_SUFFIX = '整';
export const ZERO_AMOUNT = '零元整';
export const INVALID_NUMBER_MESSAGE = '请输入有效数字';
/** Shown instead of a result when the integer part needs a unit above 亿, or the amount is not finite. */
export const OUT_OF_RANGE_MESSAGE = '金额超出范围：整数部分须小于一万亿';

export interface ChartRow {
  num: number;
  cn: string;
}

export const digitChart: readonly ChartRow[] = [
  { num: 0, cn: '零' },
  { num: 1, cn: '壹' },
  { num: 2, cn: '贰' },
  { num: 3, cn: '叁' },
  { num: 4, cn: '肆' },
  { num: 5, cn: '伍' },
  { num: 6, cn: '陆' },
  { num: 7, cn: '柒' },
  { num: 8, cn: '捌' },
  { num: 9, cn: '玖' },
  { num: 10, cn: '拾' },
];

export const unitChart: readonly ChartRow[] = [
  { num: 100, cn: '佰' },
  { num: 1000, cn: '仟' },
  { num: 10000, cn: '万' },
  { num: 100000000, cn: '亿' },
];

/** How a chart row writes its number: the two largest units in the short form 1万 and 1亿. */
export function chartNumberLabel(num: number): string {
  if (num === 10000) return '1万';
  if (num === 100000000) return '1亿';
  return String(num);
}

const LEADING_NUMBER = /^[+-]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][+-]?\d+)?/;

/**
 * The number at the front of `text` after leading whitespace, read as a double rounded to nearest with
 * the exponent applied; undefined when no number stands there. Whatever follows the number is ignored.
 */
export function readAmount(text: string): number | undefined {
  let start = 0;
  while (start < text.length && isWhitespace(text.charCodeAt(start))) start += 1;
  const match = LEADING_NUMBER.exec(text.slice(start));
  return match ? Number(match[0]) : undefined;
}

interface PlainDecimal {
  /** Integer digits without leading zeros ("" for zero). */
  integer: string;
  /** Every digit after the point ("" when there is none). */
  fraction: string;
}

/**
 * Writes a non-negative finite double as the shortest decimal numeral that reads back as it, without
 * an exponent. The digits come from the runtime's shortest round-trip text, whose exponent form
 * (1e-7, 1.5e+21) is expanded by moving the point, so no digit is ever computed in binary.
 */
export function toPlainDecimal(value: number): PlainDecimal {
  const text = String(value);
  const [mantissa = '', exponentText] = text.split('e');
  const exponent = exponentText === undefined ? 0 : Number(exponentText);
  const [whole = '', fraction = ''] = mantissa.split('.');
  const digits = whole + fraction;
  const pointAt = whole.length + exponent;
  let integer: string;
  let rest: string;
  if (pointAt <= 0) {
    integer = '';
    rest = '0'.repeat(-pointAt) + digits;
  } else if (pointAt >= digits.length) {
    integer = digits + '0'.repeat(pointAt - digits.length);
    rest = '';
  } else {
    integer = digits.slice(0, pointAt);
    rest = digits.slice(pointAt);
  }
  return { integer: integer.replace(/^0+/, ''), fraction: rest.replace(/0+$/, '') };
}

const MAX_INTEGER_DIGITS = 3 * 4;

// Trailing 0 digits of a group with their place units: the group ends with its units digit and digits
// alternate with units, so "pairs of 零 and any character, then a last 零" is exactly that tail.
const GROUP_TRAILING_ZEROS = /(?:零.)*零$/;

/** Writes an amount in Chinese capital numerals, or a message when it cannot be written. */
export function toChineseAmount(amount: number): string {
  if (!Number.isFinite(amount)) return OUT_OF_RANGE_MESSAGE;
  const prefix = amount < 0 ? NEGATIVE_PREFIX : '';
  const { integer, fraction } = toPlainDecimal(Math.abs(amount));
  if (integer.length > MAX_INTEGER_DIGITS) return OUT_OF_RANGE_MESSAGE;

  const jiao = Number(fraction.charAt(0) || '0');
  const fen = Number(fraction.charAt(1) || '0');
  let text = '';
  if (jiao !== 0) text += capitalDigits[jiao] + fractionUnits[0];
  if (fen !== 0) text += capitalDigits[fen] + fractionUnits[1];
  if (text === '') text = WHOLE_SUFFIX;

  // Below 10^12 the integer part is exact in a double, so plain integer arithmetic is safe here.
  let rest = integer === '' ? 0 : Number(integer);
  for (let groupIndex = 0; groupIndex < groupUnits.length && rest > 0; groupIndex += 1) {
    // A lower group always takes four digits while higher ones remain; only the highest stops early.
    let group = '';
    for (let place = 0; place < placeUnits.length && rest > 0; place += 1) {
      group = capitalDigits[rest % 10] + placeUnits[place] + group;
      rest = Math.floor(rest / 10);
    }
    group = group.replace(GROUP_TRAILING_ZEROS, '');
    if (group === '') group = capitalDigits[0];
    text = group + groupUnits[groupIndex] + text;
  }

  text = text.replace(/(?:零.)*零元/, '元');
  text = text.replace(/(?:零.)+/g, '零');
  if (text === WHOLE_SUFFIX) text = ZERO_AMOUNT;
  return prefix + text;
}

const WELL_FORMED_NUMBER = /^-?(?:\d+(?:\.\d+)?|\.\d+)(?:[eE][+-]?\d+)?$/;

/**
 * What the amount field reports for the text it holds: the text itself while the whole of it is a
 * well-formed number (an optional minus sign, digits with an optional point and digits or a point and
 * digits, an optional exponent), and "" for anything else, such as "1.", "+1", "1 ", "-" or "1e". The
 * field is a text field that applies this rule itself because the engines' number fields do not: they
 * report a half-typed "1." (and in WebKitGTK "+1" and "1 " as well) as the number 1.
 */
export function numberFieldReport(fieldText: string): string {
  return WELL_FORMED_NUMBER.test(fieldText) ? fieldText : '';
}

/** The result box's text for what the number field reports: empty, a message or the amount. */
export function amountResultFor(reported: string): string {
  if (reported === '') return '';
  const amount = readAmount(reported);
  return amount === undefined ? INVALID_NUMBER_MESSAGE : toChineseAmount(amount);
}
