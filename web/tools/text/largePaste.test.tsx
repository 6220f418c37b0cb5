import { fireEvent, render, screen } from '@testing-library/react';
import type { ComponentType } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { letPasteIn, pasteInto } from '../../testing/clipboard';
import ClipboardManager from './ClipboardManager/ClipboardManager';
import TextCaseConverter from './TextCaseConverter/TextCaseConverter';

// The text tools whose field takes a large paste in without further work; the statistics and the pinyin
// tool, which work on the text after it, have their own tests.
describe.each<[string, ComponentType, string]>([
  ['the letter-case tool', TextCaseConverter, '在此输入或粘贴需要转换的文本...'],
  ['the clipboard tool', ClipboardManager, '在此输入文本，或点击下方按钮粘贴...'],
])('%s', (_, Tool, placeholder) => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('says that it is working from the start of a large paste until the text is in', () => {
    render(<Tool />);
    const field = screen.getByPlaceholderText(placeholder) as HTMLTextAreaElement;
    const working = () => screen.queryByRole('status')?.textContent ?? null;
    const pasted = 'Hello 你好\n'.repeat(12_000);
    expect(pasteInto(field, pasted).defaultPrevented).toBe(true);
    expect(working()).toBe('处理中...');

    letPasteIn();
    expect(field.value).toBe(pasted);
    expect(working()).toBeNull();

    fireEvent.change(field, { target: { value: 'typed' } });
    expect(working()).toBeNull();
  });
});
