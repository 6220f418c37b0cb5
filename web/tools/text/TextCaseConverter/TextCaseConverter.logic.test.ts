import { describe, expect, it } from 'vitest';
import { convertCase, type CaseMode } from './TextCaseConverter.logic';

type Row = [input: string, mode: CaseMode, expected: string];

describe('convertCase', () => {
  it.each<Row>([
    ['hello world', 'upper', 'HELLO WORLD'],
    ['hello world', 'lower', 'hello world'],
    ['hello world', 'capitalize', 'Hello World'],
    ['hello world', 'sentence', 'Hello world'],
    ['hello world', 'inverse', 'HELLO WORLD'],
    ['HELLO wORLD', 'capitalize', 'HELLO WORLD'],
    ['HELLO wORLD', 'sentence', 'Hello world'],
    ['HELLO wORLD', 'inverse', 'hello World'],
    ['iPhone 15 pro', 'capitalize', 'IPhone 15 Pro'],
    ['iPhone 15 pro', 'inverse', 'IpHONE 15 PRO'],
  ])('%j in %s mode gives %j', (input, mode, expected) => {
    expect(convertCase(input, mode)).toBe(expected);
  });

  it.each(['upper', 'lower', 'capitalize', 'sentence', 'inverse'] as const)('empty text stays empty in %s mode', (mode) => {
    expect(convertCase('', mode)).toBe('');
    expect(convertCase(' \t\n\u3000', mode)).toBe(' \t\n\u3000');
  });
});

describe('capitalize finds words among ASCII word characters only', () => {
  it.each([
    ["don't stop", "Don'T Stop"],
    ['don\u2019t stop', 'Don\u2019T Stop'],
    ['e-mail me', 'E-Mail Me'],
    ['a_b c1d', 'A_b C1d'],
    ['7up is it', '7up Is It'],
    ['hello.  world!  ok?yes', 'Hello.  World!  Ok?Yes'],
    ["'quoted' start. 'again'", "'Quoted' Start. 'Again'"],
    ['\u4f60\u597dworld\u3002\u8fd9\u662ftest. abc', '\u4f60\u597dWorld\u3002\u8fd9\u662fTest. Abc'],
    ['caf\u00e9 na\u00efve \u00e9t\u00e9', 'Caf\u00e9 Na\u00efVe \u00e9T\u00e9'],
    ['stra\u00dfe', 'Stra\u00dfE'],
    ['\u0130stanbul', '\u0130Stanbul'],
    ['\u01c5ungla', '\u01c5Ungla'],
    ['\u{1F600}smile', '\u{1F600}Smile'],
    ['\uff21\uff42\uff43', '\uff21\uff42\uff43'],
  ])('%j gives %j', (input, expected) => {
    expect(convertCase(input, 'capitalize')).toBe(expected);
  });
});

describe('sentence starts', () => {
  it.each([
    ["don't stop", "Don't stop"],
    ['don\u2019t stop', 'Don\u2019t stop'],
    ['a_b c1d', 'A_b c1d'],
    ['hello.  world!  ok?yes', 'Hello.  World!  Ok?Yes'],
    ['3.14 is pi. e.g. this', '3.14 is pi. E.G. This'],
    ['Mr. Smith is here. he left', 'Mr. Smith is here. He left'],
    ['hello... world', 'Hello... World'],
    ['...wait. ok', '...Wait. Ok'],
    ['hello?!  ok', 'Hello?!  Ok'],
    ['hello\nworld', 'Hello\nworld'],
    ['end.\nnext line', 'End.\nNext line'],
    ['\t tab start', '\t Tab start'],
    ['\u3000hello', '\u3000Hello'],
    ["'quoted' start. 'again'", "'quoted' start. 'again'"],
    ['\u4f60\u597dworld\u3002\u8fd9\u662ftest. abc', '\u4f60\u597dworld\u3002\u8fd9\u662ftest. Abc'],
    ['hello.\u00a0world', 'Hello.\u00a0World'],
    ['hello.\u3000world', 'Hello.\u3000World'],
    ['hello.\u0085world', 'Hello.\u0085world'],
    ['hello.\u200bworld', 'Hello.\u200bworld'],
    ['caf\u00e9 na\u00efve \u00e9t\u00e9', 'Caf\u00e9 na\u00efve \u00e9t\u00e9'],
    ['\u039f\u0394\u039f\u03a3 \u03a3\u039f\u03a6\u039f\u03a3', '\u03bf\u03b4\u03bf\u03c2 \u03c3\u03bf\u03c6\u03bf\u03c2'],
    ['\u0130stanbul', 'I\u0307stanbul'],
    ['\u01c5ungla', '\u01c6ungla'],
    ['HELLO. WORLD', 'Hello. World'],
  ])('%j gives %j', (input, expected) => {
    expect(convertCase(input, 'sentence')).toBe(expected);
  });
});

describe('default case mappings', () => {
  it.each<Row>([
    ['\u4f60\u597dworld\u3002\u8fd9\u662ftest. abc', 'upper', '\u4f60\u597dWORLD\u3002\u8fd9\u662fTEST. ABC'],
    ['caf\u00e9 na\u00efve \u00e9t\u00e9', 'upper', 'CAF\u00c9 NA\u00cfVE \u00c9T\u00c9'],
    ['stra\u00dfe', 'upper', 'STRASSE'],
    ['stra\u00dfe', 'inverse', 'STRASSE'],
    ['STRASSE \u00df', 'inverse', 'strasse SS'],
    ['STRASSE \u00df', 'lower', 'strasse \u00df'],
    ['\ufb01ne', 'upper', 'FINE'],
    ['\ufb01ne', 'inverse', 'FINE'],
    ['\u0149', 'upper', '\u02bcN'],
    ['\u039f\u0394\u039f\u03a3 \u03a3\u039f\u03a6\u039f\u03a3', 'lower', '\u03bf\u03b4\u03bf\u03c2 \u03c3\u03bf\u03c6\u03bf\u03c2'],
    ['\u039f\u0394\u039f\u03a3 \u03a3\u039f\u03a6\u039f\u03a3', 'inverse', '\u03bf\u03b4\u03bf\u03c3 \u03c3\u03bf\u03c6\u03bf\u03c3'],
    ['\u0391\u03a3. \u03a3', 'lower', '\u03b1\u03c2. \u03c3'],
    ['\u0130stanbul', 'lower', 'i\u0307stanbul'],
    ['\u0130stanbul', 'inverse', 'i\u0307STANBUL'],
    ['\u01c5ungla', 'upper', '\u01c4UNGLA'],
    ['\u01c5ungla', 'lower', '\u01c6ungla'],
    ['\u01c5ungla', 'inverse', '\u01c4UNGLA'],
    ['\u0131', 'upper', 'I'],
    ['\u0131', 'inverse', 'I'],
    ['\u212a', 'lower', 'k'],
    ['I', 'lower', 'i'],
    ['\u0138\u00aa', 'inverse', '\u0138\u00aa'],
    ['\u{10400}\u{10428}', 'upper', '\u{10400}\u{10400}'],
    ['\u{10400}\u{10428}', 'lower', '\u{10428}\u{10428}'],
    ['\u{10400}\u{10428}', 'inverse', '\u{10400}\u{10428}'],
    ['\uff21\uff42\uff43', 'upper', '\uff21\uff22\uff23'],
    ['\uff21\uff42\uff43', 'inverse', '\uff41\uff22\uff23'],
    ['\ud800x', 'upper', '\ud800X'],
  ])('%j in %s mode gives %j', (input, mode, expected) => {
    expect(convertCase(input, mode)).toBe(expected);
  });

  it('lengthens the text where a full mapping does', () => {
    expect(convertCase('stra\u00dfe', 'upper')).toHaveLength(7);
    expect(convertCase('\ufb01ne', 'upper')).toHaveLength(4);
    expect(convertCase('\u0130stanbul', 'lower')).toHaveLength(9);
  });
});
