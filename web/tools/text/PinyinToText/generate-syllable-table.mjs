// Writes syllableTable.ts: for each toneless pinyin syllable the everyday characters read that way,
// most common first. Run from web/:  node tools/text/PinyinToText/generate-syllable-table.mjs
//
// Inputs, all at generation time only (the tool itself loads none of them):
// - pinyin-pro (web/node_modules): every reading of a character, and each word's readings in context;
// - a word-frequency list, one "word count tag" per line (jieba's dict.txt; Debian package
//   python3-jieba puts it at the default path below, or name another file in WORD_FREQUENCIES);
// - the GB2312 character set, decoded with TextDecoder: level 1 holds the 3,755 most common characters,
//   level 2 the 3,008 next ones, all in Simplified form.
//
// A character's commonness under a reading is the summed count of the listed words in which pinyin-pro
// reads it that way. The hand-picked rows of syllableSources.mjs stay exactly as listed there; the other
// rows are filled by one cut over that commonness, within the row-length bounds, so that the table's
// totals come out as fixed below. The totals are checked before the file is written.

import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { pinyin } from 'pinyin-pro';
import {
  FIXED_PLACES,
  LISTED_ROWS,
  LONG_ROW_LENGTHS,
  ROW_KEYS,
  SINGLE_ENTRY_ROWS,
  THREE_ROW_CHARACTERS,
  gb2312Levels,
  readingsOf,
  toRowKey,
} from './syllableSources.mjs';

const WORD_FREQUENCIES = process.env.WORD_FREQUENCIES ?? '/usr/lib/python3/dist-packages/jieba/dict.txt';
const OUTPUT = fileURLToPath(new URL('./syllableTable.ts', import.meta.url));

const MIN_ROW_LENGTH = 2;
const MAX_ROW_LENGTH = 19;
const TOTAL_ENTRIES = 2677;
const MULTI_ROW_CHARACTERS = 64;

const FIRST_CHARACTER = 0x4e00;
const LAST_CHARACTER = 0x9f99; // 龙: the rows end here

const isTableCharacter = (character) => {
  const code = character.codePointAt(0);
  return character.length === 1 && code >= FIRST_CHARACTER && code <= LAST_CHARACTER;
};

/** Map "character\treading" -> summed word count. */
function readingCounts() {
  const counts = new Map();
  for (const line of readFileSync(WORD_FREQUENCIES, 'utf8').split('\n')) {
    const [word, countText] = line.split(' ');
    if (!word || !/^[\u4e00-\u9fa5]+$/.test(word)) continue;
    const count = Number(countText);
    const readings = pinyin(word, { type: 'array', toneType: 'none', v: true });
    if (readings.length !== word.length) continue;
    for (let i = 0; i < word.length; i++) {
      const id = `${word[i]}\t${toRowKey(readings[i])}`;
      counts.set(id, (counts.get(id) ?? 0) + count);
    }
  }
  return counts;
}

function fail(message) {
  throw new Error(`syllable table: ${message}`);
}

function generate() {
  const rowKeys = new Set(ROW_KEYS);
  const fixedRows = new Map();
  for (const [key, list] of [...Object.entries(LISTED_ROWS), ...Object.entries(SINGLE_ENTRY_ROWS)]) {
    if (fixedRows.has(key) && fixedRows.get(key).join('') !== list) fail(`row ${key} given twice`);
    fixedRows.set(key, [...list]);
  }
  const levels = gb2312Levels();
  const counts = readingCounts();
  const countOf = (character, key) => counts.get(`${character}\t${key}`) ?? 0;
  const readingCache = new Map();
  const readingKeys = (character) => {
    if (!readingCache.has(character)) readingCache.set(character, readingsOf(character).filter((k) => rowKeys.has(k)));
    return readingCache.get(character);
  };

  // Rows each character stands in. Hand-picked rows come first and stay as written.
  const rowsOf = new Map();
  const place = (character, key) => {
    if (!rowsOf.has(character)) rowsOf.set(character, new Set());
    rowsOf.get(character).add(key);
  };
  for (const [key, list] of fixedRows) for (const character of list) place(character, key);

  const pinned = new Set([...Object.keys(THREE_ROW_CHARACTERS), ...FIXED_PLACES.map((p) => p.character)]);
  for (const [character, keys] of Object.entries(THREE_ROW_CHARACTERS)) for (const key of keys) place(character, key);
  for (const { key, character } of FIXED_PLACES) place(character, key);

  // Every other common character goes to the row of its most frequent reading, unless that row is
  // hand-picked and leaves it out.
  const homeCandidates = new Map(ROW_KEYS.map((key) => [key, []]));
  for (const [character, level] of levels) {
    if (!isTableCharacter(character) || rowsOf.has(character)) continue;
    const keys = readingKeys(character);
    if (keys.length === 0) continue;
    const home = keys.reduce((best, key) => (countOf(character, key) > countOf(character, best) ? key : best));
    if (fixedRows.has(home)) continue;
    homeCandidates.get(home).push({ character, level, count: countOf(character, home) });
  }

  // Characters with a second everyday reading also stand in that reading's row: the most frequent
  // second readings of level-1 characters, until the number of such characters is reached.
  const multiRowCount = () => [...rowsOf.values()].filter((rows) => rows.size > 1).length;
  const secondReadings = [];
  const homeOf = new Map();
  for (const [key, list] of homeCandidates) for (const { character } of list) homeOf.set(character, key);
  for (const character of new Set([...rowsOf.keys(), ...homeOf.keys()])) {
    if (pinned.has(character) || levels.get(character) !== 1) continue;
    const placed = rowsOf.get(character) ?? new Set([homeOf.get(character)]);
    if (placed.size !== 1) continue;
    for (const key of readingKeys(character)) {
      if (placed.has(key) || fixedRows.has(key)) continue;
      secondReadings.push({ character, key, count: countOf(character, key), placed });
    }
  }
  secondReadings.sort((a, b) => b.count - a.count || a.character.codePointAt(0) - b.character.codePointAt(0));
  const extras = new Map(ROW_KEYS.map((key) => [key, []]));
  let multiRow = multiRowCount();
  const taken = new Set();
  for (const entry of secondReadings) {
    if (multiRow >= MULTI_ROW_CHARACTERS) break;
    if (taken.has(entry.character)) continue;
    taken.add(entry.character);
    extras.get(entry.key).push(entry.character);
    multiRow++;
  }
  if (multiRow !== MULTI_ROW_CHARACTERS) fail(`only ${multiRow} characters in several rows`);
  for (const [key, list] of extras) for (const character of list) place(character, key);
  for (const character of taken) {
    const home = homeOf.get(character);
    if (home) place(character, home);
  }

  // Row contents. Characters placed so far (pinned, or standing in several rows) are kept; the other home
  // characters are taken by one global cut by commonness that fixes the lengths.
  const rank = (a, b) => b.count - a.count || a.level - b.level || a.character.codePointAt(0) - b.character.codePointAt(0);
  const levelThenRank = (a, b) => a.level - b.level || rank(a, b);
  const freeKeys = ROW_KEYS.filter((key) => !fixedRows.has(key));
  const chosen = new Map();
  const optional = new Map();
  for (const key of freeKeys) {
    const mandatory = [...rowsOf.entries()]
      .filter(([, rows]) => rows.has(key))
      .map(([character]) => ({ character, level: levels.get(character) ?? 3, count: countOf(character, key) }));
    chosen.set(key, mandatory);
    optional.set(key, homeCandidates.get(key).filter(({ character }) => !rowsOf.has(character)).sort(levelThenRank));
  }
  const take = (key) => chosen.get(key).push(optional.get(key).shift());
  let budget = TOTAL_ENTRIES - [...fixedRows.values()].reduce((sum, list) => sum + list.length, 0);
  for (const key of freeKeys) {
    const target = LONG_ROW_LENGTHS[key] ?? MIN_ROW_LENGTH;
    while (chosen.get(key).length < target) {
      if (optional.get(key).length === 0) fail(`row ${key} has only ${chosen.get(key).length} characters`);
      take(key);
    }
    budget -= chosen.get(key).length;
  }
  // Level-1 characters before level-2 ones, then by count, across all rows that still have room.
  const open = () => freeKeys.filter((key) => !(key in LONG_ROW_LENGTHS) && chosen.get(key).length < MAX_ROW_LENGTH && optional.get(key).length > 0);
  // A row's next character claims a place by its count shared out over the places the row already
  // has, so that frequent syllables get long lists without leaving the rarer ones with two.
  const claim = (key) => optional.get(key)[0].count / chosen.get(key).length;
  while (budget > 0) {
    let bestKey = null;
    for (const key of open()) {
      const head = optional.get(key)[0];
      if (head.level !== 1) continue;
      if (bestKey === null || claim(key) > claim(bestKey)) bestKey = key;
    }
    if (bestKey === null) fail('not enough level-1 characters to fill the rows');
    take(bestKey);
    budget--;
  }
  if (budget < 0) fail(`${-budget} entries too many`);

  const table = new Map();
  for (const key of ROW_KEYS) {
    if (fixedRows.has(key)) {
      table.set(key, fixedRows.get(key));
      continue;
    }
    const list = chosen.get(key).sort(rank).map((entry) => entry.character);
    for (const { character, index } of FIXED_PLACES.filter((p) => p.key === key)) {
      list.splice(list.indexOf(character), 1);
      list.splice(index, 0, character);
    }
    table.set(key, list);
  }
  return { table, check: () => checkTable(table, readingKeys) };
}

function checkTable(table, readingKeys) {
  if (table.size !== 398) fail('row count');
  let entries = 0;
  const rowsOf = new Map();
  let repeats = 0;
  for (const [key, list] of table) {
    entries += list.length;
    if (list.length === 0) fail(`row ${key} empty`);
    const fixed = LISTED_ROWS[key] ?? SINGLE_ENTRY_ROWS[key];
    if (fixed === undefined) {
      const bound = LONG_ROW_LENGTHS[key];
      if (bound !== undefined ? list.length !== bound : list.length < MIN_ROW_LENGTH || list.length > MAX_ROW_LENGTH) {
        fail(`row ${key} holds ${list.length}`);
      }
    }
    repeats += list.length - new Set(list).size;
    for (const character of new Set(list)) {
      if (!isTableCharacter(character)) fail(`${character} in ${key} is out of range`);
      if (!readingKeys(character).includes(key)) fail(`${character} is not read ${key}`);
      if (!rowsOf.has(character)) rowsOf.set(character, []);
      rowsOf.get(character).push(key);
    }
  }
  const inTwo = [...rowsOf.values()].filter((rows) => rows.length === 2).length;
  const inThree = [...rowsOf.entries()].filter(([, rows]) => rows.length === 3).map(([c]) => c).sort();
  const summary = { entries, distinct: rowsOf.size, inTwo, inThree: inThree.join(''), repeats };
  const expected = { entries: 2677, distinct: 2606, inTwo: 60, inThree: Object.keys(THREE_ROW_CHARACTERS).sort().join(''), repeats: 3 };
  if (JSON.stringify(summary) !== JSON.stringify(expected)) fail(`totals ${JSON.stringify(summary)}`);
}

function render(table) {
  const rows = [...table].map(([key, list]) => `  ['${key}', '${list.join('')}'],`).join('\n');
  return `// Generated by generate-syllable-table.mjs; change the generator and run it again instead of editing.
// Each row: a toneless syllable (ü written v) and its characters, most common first, one UTF-16 unit each.
const rows: ReadonlyArray<readonly [string, string]> = [
${rows}
];

/** Characters by toneless syllable. The lists are frozen and handed out as stored. */
export const syllableTable: ReadonlyMap<string, readonly string[]> = new Map(
  rows.map(([key, characters]) => [key, Object.freeze(characters.split(''))]),
);
`;
}

const { table, check } = generate();
check();
writeFileSync(OUTPUT, render(table));
console.log(`wrote ${OUTPUT}`);
