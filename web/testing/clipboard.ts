import { act, createEvent, fireEvent } from '@testing-library/react';
import { vi } from 'vitest';

export interface FakeClipboard {
  /** The text last written, or set by the test as the clipboard's content. */
  text: string;
  writeText: ReturnType<typeof vi.fn<(text: string) => Promise<void>>>;
  readText: ReturnType<typeof vi.fn<() => Promise<string>>>;
}

/**
 * Puts a clipboard stand-in on `navigator` for view tests: plain promises, no timers, so it works under
 * fake timers. `readText` can be made to fail with `readText.mockRejectedValueOnce(...)`.
 */
export function installFakeClipboard(initialText = ''): FakeClipboard {
  const clipboard: FakeClipboard = {
    text: initialText,
    writeText: vi.fn(async (text: string) => {
      clipboard.text = text;
    }),
    readText: vi.fn(async () => clipboard.text),
  };
  Object.defineProperty(navigator, 'clipboard', { value: clipboard, configurable: true });
  return clipboard;
}

/**
 * Pastes `text` into `field` as the engine starts a paste (a paste event with the text as its plain
 * clipboard data) and returns the event, to see whether the view took the paste in itself.
 */
export function pasteInto(field: HTMLElement, text: string): Event {
  const paste = createEvent.paste(field, { clipboardData: { getData: () => text } });
  fireEvent(field, paste);
  return paste;
}

/** Lets a paste that a text panel took in itself go in: the frame it waits for, then its timer. */
export function letPasteIn(): void {
  act(() => vi.advanceTimersToNextFrame());
  act(() => vi.advanceTimersByTime(1));
}
