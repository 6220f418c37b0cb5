import { useCallback, useState } from 'react';
import { readStored, writeStoredJson } from './storage';

function readJson(key: string): { ok: true; value: unknown } | { ok: false } {
  const text = readStored(key);
  if (!text) return { ok: false };
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}

/** A stored fold list; anything missing, unreadable or not an array gives []. */
export function readFoldList(key: string): string[] {
  const stored = readJson(key);
  return stored.ok && Array.isArray(stored.value) ? (stored.value as string[]) : [];
}

/** A stored flag by the truth value of its JSON; missing or unreadable gives false. */
export function readFlag(key: string): boolean {
  const stored = readJson(key);
  return stored.ok && Boolean(stored.value);
}

/** Unfolds `label` (every occurrence removed) if it is in `list`, otherwise folds it (appended). */
export function toggledFold(list: readonly string[], label: string): string[] {
  return list.includes(label) ? list.filter((entry) => entry !== label) : [...list, label];
}

/**
 * The fold list stored under `key`, read once when the view is created; `toggle(label)` folds or unfolds
 * a group and writes the whole list at once.
 */
export function useFoldList(key: string): [readonly string[], (label: string) => void] {
  const [list, setList] = useState(() => readFoldList(key));
  const toggle = useCallback(
    (label: string) => {
      const next = toggledFold(list, label);
      setList(next);
      writeStoredJson(key, next);
    },
    [key, list],
  );
  return [list, toggle];
}

/** The flag stored under `key`, read once; `toggle()` inverts it and writes "true" or "false" at once. */
export function useStoredFlag(key: string): [boolean, () => void] {
  const [flag, setFlag] = useState(() => readFlag(key));
  const toggle = useCallback(() => {
    setFlag(!flag);
    writeStoredJson(key, !flag);
  }, [key, flag]);
  return [flag, toggle];
}
