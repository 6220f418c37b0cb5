import { useCallback, useEffect, useState } from 'react';
import { readStored, writeStoredJson } from './storage';

/** The fields every stored history record carries: both are its creation time in ms since 1970. */
export interface HistoryRecord {
  id: number;
  timestamp: number;
}

/**
 * `count` ids for new records, ascending from the current time `now` (ms since 1970), or from one above
 * the largest id in `records` when that is higher, so that records made in the same millisecond (or after
 * the clock went back) never share an id with each other or with an older record.
 */
export function freshIds(records: readonly HistoryRecord[], count: number, now: number): number[] {
  const largest = records.reduce((max, record) => Math.max(max, record.id), -Infinity);
  const first = Math.max(now, largest + 1);
  return Array.from({ length: count }, (_, index) => first + index);
}

/**
 * The entries of a stored list that `isRecord` accepts, in order, each with an id of its own: an entry
 * whose id an earlier entry already holds gets a fresh one above every id in the list (lists written
 * before ids were unique can hold such pairs, and a delete by id would remove both).
 */
export function keepUniqueRecords<T extends HistoryRecord>(stored: readonly unknown[], isRecord: (value: unknown) => value is T): T[] {
  const records = stored.filter(isRecord);
  const seen = new Set<number>();
  let next = records.reduce((max, record) => Math.max(max, record.id), -Infinity) + 1;
  return records.map((record) => {
    if (!seen.has(record.id)) {
      seen.add(record.id);
      return record;
    }
    const renamed = { ...record, id: next++ };
    seen.add(renamed.id);
    return renamed;
  });
}

export interface LocalHistoryOptions<T = HistoryRecord> {
  /** Local-storage key of the list, one of `storageKeys`. */
  storageKey: string;
  /** Console text logged (with the error) when the stored value is not JSON. */
  loadErrorLog: string;
  /** Question asked through the page's confirm before clearing everything. */
  clearQuestion: string;
  /**
   * Turns the stored list into the list the view holds, once, when it is loaded (for instance
   * `keepUniqueRecords`); without it the stored list is taken as it is.
   */
  prepare?: (stored: unknown[]) => T[];
}

export interface LocalHistory<T extends HistoryRecord> {
  /** The records, newest first. */
  records: readonly T[];
  /** Puts the given records, in the given order, in front of the list. */
  add: (...records: T[]) => void;
  /** Removes every record whose id is `id`, without asking. */
  remove: (id: number) => void;
  /** Asks `clearQuestion` through the page's confirm, waits, and empties the list only on OK (true). */
  clearAll: () => Promise<void>;
}

/**
 * Reads a stored history list. A missing or empty value gives []; a value that is not JSON is logged
 * with `loadErrorLog` and gives []; parsed JSON that is not an array counts as empty too.
 */
export function loadHistory<T>(storageKey: string, loadErrorLog: string): T[] {
  const text = readStored(storageKey);
  if (!text) return [];
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch (error) {
    console.error(loadErrorLog, error);
    return [];
  }
  return Array.isArray(parsed) ? (parsed as T[]) : [];
}

type PageConfirm = (question: string) => boolean | Promise<boolean>;

/**
 * A newest-first list kept in local storage under `storageKey`, read once when the view mounts and written
 * back whole right after mounting (so a missing or unreadable value becomes "[]") and after every change.
 * A refused write leaves the list working in the page.
 */
export function useLocalHistory<T extends HistoryRecord>({
  storageKey,
  loadErrorLog,
  clearQuestion,
  prepare,
}: LocalHistoryOptions<T>): LocalHistory<T> {
  const [records, setRecords] = useState<T[]>(() => {
    const stored = loadHistory<unknown>(storageKey, loadErrorLog);
    return prepare ? prepare(stored) : (stored as T[]);
  });

  useEffect(() => {
    writeStoredJson(storageKey, records);
  }, [storageKey, records]);

  const add = useCallback((...added: T[]) => setRecords((list) => [...added, ...list]), []);
  const remove = useCallback((id: number) => setRecords((list) => list.filter((r) => r.id !== id)), []);
  const clearAll = useCallback(async () => {
    let answer: unknown;
    try {
      // The host's confirm answers asynchronously; a plain browser's answers at once. Await both.
      answer = await (window.confirm as PageConfirm)(clearQuestion);
    } catch {
      return;
    }
    if (answer === true) setRecords([]);
  }, [clearQuestion]);

  return { records, add, remove, clearAll };
}
