import type { HistoryRecord } from '../../../shell/LocalHistory';
import { twoDigits } from '../../common/twoDigits';

export const LOAD_ERROR_LOG = 'Failed to load history';
export const CLEAR_ALL_QUESTION = '确认清空所有历史记录吗？';
/** The one value of a unique draw that has fewer possible numbers than it should give. */
export const RANGE_TOO_SMALL = '范围不足';

/**
 * Limits a user never reaches: one press builds all its values at once on the page's thread and stores
 * them with the history, so larger entries would stall the page and fill local storage.
 */
export const MAX_COUNT = 1000;
export const MAX_DIGIT_LENGTH = 100;
export const MAX_GROUP_COUNT = 1000;

export type NumberMode = 'range' | 'digit';

/** One press of the generate button. Members in their stored order. */
export interface RandomNumberRecord extends HistoryRecord {
  id: number;
  timestamp: number;
  /** The numbers as decimal text (or the one text "范围不足"), or the codes, in display order. */
  values: string[];
  mode: NumberMode;
}

/** A uniform source of numbers in [0, 1). */
export type UniformSource = () => number;

export interface RangeSettings {
  minimum: number;
  maximum: number;
  count: number;
  unique: boolean;
  sorted: boolean;
}

export interface DigitSettings {
  digitLength: number;
  groupCount: number;
}

/** A number field's content as a number: empty or unreadable content reads as 0. */
export function readNumberField(text: string): number {
  const value = Number(text);
  return text.trim() === '' || Number.isNaN(value) ? 0 : value;
}

/** Count, digit length and group count are at least 1; an entry below 1 or an empty field gives 1. */
export function readAtLeastOne(text: string): number {
  return Math.max(1, readNumberField(text));
}

/**
 * What a number field shows once it loses focus. While the user types, a field shows exactly what was
 * typed, and its value is read from that text; on leaving, a text that does not read as the field's value
 * (empty, a lone "-", a count below 1) gives way to the value itself, so an emptied minimum shows 0 and a
 * count of 0 shows 1. A text that does read as the value ("007", "1e3", "2.5") stays as typed.
 */
export function tidiedFieldText(text: string, value: number): string {
  return text.trim() !== '' && Number(text) === value ? text : String(value);
}

/**
 * Why the range settings cannot be drawn, or null when they can. The bounds must be whole numbers no
 * larger in size than 2^53 − 1, where every whole number is a double: then every value lies between
 * them and a unique draw always ends. The minimum may not lie above the maximum: the span would be
 * negative, and the values would fall strictly between the two without a word. The count is capped at
 * `MAX_COUNT`.
 */
export function rangeRefusal({ minimum, maximum, count }: RangeSettings): string | null {
  const bounds = [minimum, maximum];
  if (bounds.some((bound) => !Number.isFinite(bound) || Math.abs(bound) > Number.MAX_SAFE_INTEGER)) {
    return `最小值和最大值须在 ±${Number.MAX_SAFE_INTEGER} 之间`;
  }
  if (bounds.some((bound) => !Number.isInteger(bound))) return '最小值和最大值须为整数';
  if (minimum > maximum) return '最小值不能大于最大值';
  if (Math.ceil(count) > MAX_COUNT) return `生成数量最多 ${MAX_COUNT} 个`;
  return null;
}

/** Why the digit settings cannot be drawn, or null when they can. */
export function digitRefusal({ digitLength, groupCount }: DigitSettings): string | null {
  if (Math.ceil(digitLength) > MAX_DIGIT_LENGTH) return `数字位数最多 ${MAX_DIGIT_LENGTH} 位`;
  if (Math.ceil(groupCount) > MAX_GROUP_COUNT) return `生成组数最多 ${MAX_GROUP_COUNT} 组`;
  return null;
}

/**
 * The values of one range draw (settings that `rangeRefusal` accepts). Each number is
 * floor(r × span) + minimum with span = maximum − minimum + 1. Unique: "范围不足" alone when span < count,
 * otherwise numbers are drawn until that many distinct ones have come, kept in the order they came. Not
 * unique: one draw per whole count, rounded up, duplicates kept. Sorted orders the numbers ascending.
 */
export function drawRange({ minimum, maximum, count, unique, sorted }: RangeSettings, random: UniformSource): string[] {
  const span = maximum - minimum + 1;
  const draw = () => Math.floor(random() * span) + minimum;
  let numbers: number[];
  if (unique) {
    if (span < count) return [RANGE_TOO_SMALL];
    const drawn = new Set<number>();
    while (drawn.size < count) drawn.add(draw());
    numbers = [...drawn];
  } else {
    numbers = [];
    for (let i = 0; i < count; i++) numbers.push(draw());
  }
  if (sorted) numbers.sort((a, b) => a - b);
  return numbers.map(String);
}

/** The codes of one digit draw: one per whole group count (rounded up), each of digitLength digits (rounded up). */
export function drawCodes({ digitLength, groupCount }: DigitSettings, random: UniformSource): string[] {
  const codes: string[] = [];
  for (let g = 0; g < groupCount; g++) {
    let code = '';
    for (let k = 0; k < digitLength; k++) code += String(Math.floor(random() * 10));
    codes.push(code);
  }
  return codes;
}

/** What a record copies: range values joined by ", ", codes one per line. */
export function copyText(record: Pick<RandomNumberRecord, 'values' | 'mode'>): string {
  return record.values.join(record.mode === 'range' ? ', ' : '\n');
}

/**
 * The record's chip: its local time of day as the page's own language writes it ("09:03:07", a 24-hour
 * clock), " · " and the kind of draw. Built from the time's parts, so that the system's language (an
 * English system writes "9:03:07 AM") never enters.
 */
export function headerLabel(record: Pick<RandomNumberRecord, 'timestamp' | 'mode'>): string {
  const time = new Date(record.timestamp);
  const clock = `${twoDigits(time.getHours())}:${twoDigits(time.getMinutes())}:${twoDigits(time.getSeconds())}`;
  return `${clock} · ${record.mode === 'range' ? '范围随机' : '定长随机'}`;
}

/** True for a stored value shaped like a record this tool writes; anything else is left out of the history. */
export function isRandomNumberRecord(value: unknown): value is RandomNumberRecord {
  if (typeof value !== 'object' || value === null) return false;
  const { id, timestamp, values, mode } = value as Record<string, unknown>;
  return (
    Number.isFinite(id) &&
    Number.isFinite(timestamp) &&
    Array.isArray(values) &&
    values.every((item) => typeof item === 'string') &&
    (mode === 'range' || mode === 'digit')
  );
}
