import { useCallback, useState } from 'react';

/** How long a single-result tool shows its copied state. */
export const SINGLE_COPY_FEEDBACK_MS = 2000;
/** How long a list tool marks the copied entry. */
export const LIST_COPY_FEEDBACK_MS = 1500;

/**
 * Starts writing `text` to the system clipboard and returns at once. The write is not awaited; a missing
 * clipboard or a refused write is ignored, so the caller shows its copied state either way.
 */
export function writeClipboard(text: string): void {
  try {
    const pending = navigator.clipboard?.writeText(text);
    pending?.catch(() => undefined);
  } catch {
    // A clipboard that throws outright is treated like a refused write.
  }
}

/**
 * Copy with feedback for a tool with one result. `copy(text)` writes the text to the clipboard and sets
 * `copied` for 2,000 ms. Every copy starts its own timer and none is cancelled, so two copies 1,000 ms
 * apart end the copied state 2,000 ms after the first. `reset()` ends the copied state at once (a tool
 * that shows a new result); running timers still fire at their own time.
 */
export function useCopyFeedback(): { copied: boolean; copy: (text: string) => void; reset: () => void } {
  const [copied, setCopied] = useState(false);
  const copy = useCallback((text: string) => {
    writeClipboard(text);
    setCopied(true);
    setTimeout(() => setCopied(false), SINGLE_COPY_FEEDBACK_MS);
  }, []);
  const reset = useCallback(() => setCopied(false), []);
  return { copied, copy, reset };
}

/**
 * Copy with feedback for a tool with a list of results. `copy(text, key)` writes the text and marks the
 * entry `key` (its id, or its position) in `copiedKey` for 1,500 ms. Timers are never cancelled: copying
 * another entry moves the mark, and the first copy's timer then clears it early.
 */
export function useListCopyFeedback<K>(): { copiedKey: K | null; copy: (text: string, key: K) => void } {
  const [copiedKey, setCopiedKey] = useState<K | null>(null);
  const copy = useCallback((text: string, key: K) => {
    writeClipboard(text);
    setCopiedKey(() => key);
    setTimeout(() => setCopiedKey(null), LIST_COPY_FEEDBACK_MS);
  }, []);
  return { copiedKey, copy };
}
