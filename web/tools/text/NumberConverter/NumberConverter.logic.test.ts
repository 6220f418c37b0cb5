import { describe, expect, it } from 'vitest';
import {
  amountResultFor,
  capitalDigits,
  chartNumberLabel,
  digitChart,
  INVALID_NUMBER_MESSAGE,
  numberFieldReport,
  OUT_OF_RANGE_MESSAGE,
  readAmount,
  toChineseAmount,
  toPlainDecimal,
  unitChart,
} from './NumberConverter.logic';

describe('numberFieldReport', () => {
  it.each(['0', '-0', '1', '1.5', '.5', '-.5', '00012.50', '1e3', '1E-2', '-5e+2', '123456789.12'])(
    'reports the well-formed number %j as typed',
    (typed) => expect(numberFieldReport(typed)).toBe(typed),
  );

  it.each(['', '1.', '+1', '1 ', ' 1', '-', '.', '1e', '1e+', '-5e', '1.2.3', 'abc', '12abc', '1,000', '１', '\u200b1'])(
    'reports %j as empty',
    (typed) => expect(numberFieldReport(typed)).toBe(''),
  );
});

describe('amountResultFor', () => {
  it.each([
    ['', ''],
    ['0', '零元整'],
    ['-0', '零元整'],
    ['-0.00', '零元整'],
    ['0.001', '零元整'],
    ['-0.001', '欠零元整'],
    ['0.5', '伍角'],
    ['.5', '伍角'],
    ['0.05', '伍分'],
    ['0.1', '壹角'],
    ['1', '壹元整'],
    ['10', '壹拾元整'],
    ['10.5', '壹拾元伍角'],
    ['1.05', '壹元伍分'],
    ['100', '壹佰元整'],
    ['101', '壹佰零壹元整'],
    ['1001', '壹仟零壹元整'],
    ['1010', '壹仟零壹拾元整'],
    ['10000', '壹万元整'],
    ['10001', '壹万零壹元整'],
    ['100000', '壹拾万元整'],
    ['100100', '壹拾万零壹佰元整'],
    ['1000000', '壹佰万元整'],
    ['10000000', '壹仟万元整'],
    ['100000000', '壹亿元整'],
    ['100010000', '壹亿零壹万元整'],
    ['100000001', '壹亿零壹元整'],
    ['123456789.12', '壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元壹角贰分'],
    ['999999999999', '玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元整'],
    ['1234.56', '壹仟贰佰叁拾肆元伍角陆分'],
    ['19.99', '壹拾玖元玖角玖分'],
    ['2.01', '贰元壹分'],
    ['1.999', '壹元玖角玖分'],
    ['1e3', '壹仟元整'],
    ['1e-2', '壹分'],
    ['1.5e2', '壹佰伍拾元整'],
    ['-1.2', '欠壹元贰角'],
    ['-.5', '欠伍角'],
    ['-5', '欠伍元整'],
    ['00012.50', '壹拾贰元伍角'],
    ['0.29', '贰角玖分'],
    ['100000010', '壹亿零壹拾元整'],
    ['1000010000', '壹拾亿零壹万元整'],
    ['1000000000.5', '壹拾亿元伍角'],
    ['1e-7', '零元整'],
    ['5e-7', '零元整'],
    ['  12abc', '壹拾贰元整'],
    ['\u3000+3.', '叁元整'],
    ['1e', '壹元整'],
    ['abc', INVALID_NUMBER_MESSAGE],
    ['-', INVALID_NUMBER_MESSAGE],
    ['.', INVALID_NUMBER_MESSAGE],
    ['\u200b1', INVALID_NUMBER_MESSAGE],
  ])('%j shows %s', (reported, expected) => {
    expect(amountResultFor(reported)).toBe(expected);
  });

  it('writes exactly the typed jiao and fen digits for every amount from 0.00 to 999.99', () => {
    const failures: string[] = [];
    for (let whole = 0; whole <= 999; whole += 1) {
      for (let cents = 0; cents <= 99; cents += 1) {
        const jiao = Math.floor(cents / 10);
        const fen = cents % 10;
        const typed = `${whole}.${String(cents).padStart(2, '0')}`;
        let fractionText = '';
        if (jiao !== 0) fractionText += `${capitalDigits[jiao]}角`;
        if (fen !== 0) fractionText += `${capitalDigits[fen]}分`;
        const result = amountResultFor(typed);
        const expectedEnd = fractionText === '' ? '整' : fractionText;
        const head = result.slice(0, result.length - expectedEnd.length);
        if (!result.endsWith(expectedEnd) || /[角分整]/.test(head)) failures.push(`${typed} -> ${result}`);
      }
    }
    expect(failures).toEqual([]);
  });
});

describe('amounts beyond the group units', () => {
  it.each([
    1e12,
    1234567890123,
    -1e12,
    // Twelve nines and a fraction that a double holds as 10^12.
    Number('999999999999.99999'),
    1e21,
    1.5e300,
    Number.MAX_VALUE,
    Infinity,
    -Infinity,
    NaN,
  ])('%d gives the range message rather than a cut result', (amount) => {
    expect(toChineseAmount(amount)).toBe(OUT_OF_RANGE_MESSAGE);
  });

  it.each([
    ['1e400', OUT_OF_RANGE_MESSAGE],
    ['-1e400', OUT_OF_RANGE_MESSAGE],
    ['1000000000000', OUT_OF_RANGE_MESSAGE],
    ['999999999999.99', '玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分'],
    ['1e-400', '零元整'],
  ])('typed %j shows %s', (reported, expected) => {
    expect(amountResultFor(reported)).toBe(expected);
  });
});

describe('readAmount', () => {
  it.each([
    ['1e3', 1000],
    ['  -0.5xyz', -0.5],
    ['+.25', 0.25],
    ['7.', 7],
    ['1.5e+2', 150],
    ['2E-1', 0.2],
    ['1e+', 1],
    ['\t\n\u00a0\ufeff9', 9],
    ['0.1', 0.1],
  ])('%j reads as %d', (text, expected) => {
    expect(readAmount(text)).toBe(expected);
  });

  it.each(['', ' ', 'e5', '+', '-.', 'x1', '\u00851', '\uff11'])('%j holds no number', (text) => {
    expect(readAmount(text)).toBeUndefined();
  });

  it('keeps the sign of negative zero so the amount is not below zero', () => {
    expect(Object.is(readAmount('-0'), -0)).toBe(true);
    expect(toChineseAmount(-0)).toBe('零元整');
  });
});

describe('toPlainDecimal', () => {
  it.each([
    [1234.56, '1234', '56'],
    [0.1, '', '1'],
    [1e-7, '', '0000001'],
    [1.5e-10, '', '00000000015'],
    [1e21, '1000000000000000000000', ''],
    [1.2345e22, '12345000000000000000000', ''],
    [0, '', ''],
    [100, '100', ''],
    [0.30000000000000004, '', '30000000000000004'],
  ])('%d has integer %j and fraction %j', (value, integer, fraction) => {
    expect(toPlainDecimal(value)).toEqual({ integer, fraction });
  });
});

describe('chart', () => {
  it('lists the digits and units with their short labels', () => {
    expect(digitChart.map((row) => `${chartNumberLabel(row.num)}${row.cn}`).join(' ')).toBe(
      '0零 1壹 2贰 3叁 4肆 5伍 6陆 7柒 8捌 9玖 10拾',
    );
    expect(unitChart.map((row) => `${chartNumberLabel(row.num)}${row.cn}`).join(' ')).toBe(
      '100佰 1000仟 1万万 1亿亿',
    );
  });
});
