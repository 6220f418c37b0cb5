import type { HistoryRecord } from '../../../shell/LocalHistory';
import { twoDigits } from '../../common/twoDigits';

export const LOAD_ERROR_LOG = 'Failed to parse history';
export const CLEAR_ALL_QUESTION = '确定要清空所有记录吗？';
export const COUNTS = [1, 5, 10] as const;

/** The two games; every test on a type compares it with "ssq", so any other text means "dlt". */
export type LotteryType = 'ssq' | 'dlt';

/** One ticket of the history. Members in their stored order. */
export interface LotteryRecord extends HistoryRecord {
  id: number;
  timestamp: number;
  type: string;
  /** The main numbers: distinct, ascending. */
  primary: number[];
  /** The extra numbers, ascending: one for "ssq", two distinct ones for "dlt". */
  secondary: number[];
}

interface NumberPool {
  /** Label in the copied text. */
  label: string;
  min: number;
  max: number;
  count: number;
}

export interface Game {
  label: string;
  subtitle: string;
  main: NumberPool;
  extra: NumberPool;
}

export const GAMES: Record<LotteryType, Game> = {
  ssq: {
    label: '双色球',
    subtitle: '双色球 (6+1)',
    main: { label: '红球', min: 1, max: 33, count: 6 },
    extra: { label: '蓝球', min: 1, max: 16, count: 1 },
  },
  dlt: {
    label: '大乐透',
    subtitle: '大乐透 (5+2)',
    main: { label: '前区', min: 1, max: 35, count: 5 },
    extra: { label: '后区', min: 1, max: 12, count: 2 },
  },
};

export function gameOf(type: string): Game {
  return type === 'ssq' ? GAMES.ssq : GAMES.dlt;
}

/** A uniform source of numbers in [0, 1). */
export type UniformSource = () => number;

/**
 * k distinct whole numbers from min to max (k no more than the pool holds), ascending: each draw is
 * floor(r × (max − min + 1)) + min, and a number already drawn is drawn again.
 */
export function distinctDraw(k: number, min: number, max: number, random: UniformSource): number[] {
  const drawn = new Set<number>();
  while (drawn.size < k) drawn.add(Math.floor(random() * (max - min + 1)) + min);
  return [...drawn].sort((a, b) => a - b);
}

/** One ticket, main numbers first; the extra numbers are drawn without regard to the main ones. */
export function drawTicket(type: string, random: UniformSource): Pick<LotteryRecord, 'primary' | 'secondary'> {
  const { main, extra } = gameOf(type);
  const primary = distinctDraw(main.count, main.min, main.max, random);
  const secondary =
    extra.count === 1
      ? [Math.floor(random() * (extra.max - extra.min + 1)) + extra.min]
      : distinctDraw(extra.count, extra.min, extra.max, random);
  return { primary, secondary };
}

/**
 * A batch of tickets, newest first as it goes in front of the history: ticket i (0-based) gets `ids[i]`
 * and a time from `clock`; the ticket with the last index comes first.
 */
export function makeBatch(type: LotteryType, ids: readonly number[], clock: () => number, random: UniformSource): LotteryRecord[] {
  return ids
    .map((id) => ({ id, timestamp: clock(), type, ...drawTicket(type, random) }))
    .reverse();
}

const WEEKDAYS = ['周日', '周一', '周二', '周三', '周四', '周五', '周六'];

/** "MM-DD HH:mm" and the weekday word, in local time: 01-05 09:03 周日. */
export function timeLabel(timestamp: number): string {
  const date = new Date(timestamp);
  return (
    `${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())} ` +
    `${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())} ${WEEKDAYS[date.getDay()]}`
  );
}

/** A ball shows its number with two digits: 07, 12, 33. */
export function ballLabel(value: number): string {
  return twoDigits(value);
}

/** "[双色球] 红球:3 7 12 18 25 33 蓝球:9": the record's own labels, plain numbers, no line break. */
export function copiedText(record: Pick<LotteryRecord, 'type' | 'primary' | 'secondary'>): string {
  const game = gameOf(record.type);
  return `[${game.label}] ${game.main.label}:${record.primary.join(' ')} ${game.extra.label}:${record.secondary.join(' ')}`;
}

const isNumberList = (value: unknown): value is number[] =>
  Array.isArray(value) && value.every((item) => Number.isFinite(item));

/** True for a stored value shaped like a ticket this tool writes; anything else is left out of the history. */
export function isLotteryRecord(value: unknown): value is LotteryRecord {
  if (typeof value !== 'object' || value === null) return false;
  const { id, timestamp, type, primary, secondary } = value as Record<string, unknown>;
  return (
    Number.isFinite(id) &&
    Number.isFinite(timestamp) &&
    typeof type === 'string' &&
    isNumberList(primary) &&
    isNumberList(secondary)
  );
}
