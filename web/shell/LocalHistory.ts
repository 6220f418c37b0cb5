import { useCallback, useEffect, useState } from 'react';
import { readStored, writeStoredJson } from './storage';

/** The fields every stored history record carries: both are its creation time in ms since 1970. */
export interface HistoryRecord {
  id: number;
  timestamp: number;
}

export interface LocalHistoryOptions {
  /** Local-storage key of the list, e.g. "vexa_random_num_history". */
  storageKey: string;
  /** Console text logged (with the error) when the stored value is not JSON. */
  loadErrorLog: string;
  /** Question asked through the page's confirm before clearing everything. */
  clearQuestion: string;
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
}: LocalHistoryOptions): LocalHistory<T> {
  const [records, setRecords] = useState<T[]>(() => loadHistory<T>(storageKey, loadErrorLog));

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
