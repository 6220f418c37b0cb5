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
