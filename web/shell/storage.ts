/**
 * Local-storage access that never throws: a failed read counts as a missing value and a refused write
 * (storage full or disabled) is dropped, so the view keeps its state for the rest of the page's life.
 */
export function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

/** Writes `value` as JSON under `key`; a refused write is ignored (see `readStored`). */
export function writeStoredJson(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Nothing to do: the new state still applies in the page.
  }
}
