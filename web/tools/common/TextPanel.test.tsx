import { act, createEvent, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { LARGE_PASTE_LENGTH, TextPanel } from './TextPanel';

/** A paste event on `field` whose clipboard holds `text`; answers whether the page's default was kept. */
function paste(field: HTMLTextAreaElement, text: string): boolean {
  const event = createEvent.paste(field, { clipboardData: { getData: (type: string) => (type === 'text/plain' ? text : '') } });
  fireEvent(field, event);
  return !event.defaultPrevented;
}

function Panel({ onLargePaste, onText }: { onLargePaste?: () => void; onText: (text: string) => void }) {
  const [text, setText] = useState('');
  return (
    <TextPanel
      value={text}
      onTextChange={(next) => {
        setText(next);
        onText(next);
      }}
      onLargePaste={onLargePaste}
      placeholder="field"
      className=""
    />
  );
}

const field = () => screen.getByPlaceholderText('field') as HTMLTextAreaElement;
const large = (line: string) => line.repeat(Math.ceil(LARGE_PASTE_LENGTH / line.length));

describe('TextPanel', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('takes a large paste in itself after the frame that follows its announcement', () => {
    const order: string[] = [];
    const onText = vi.fn((text: string) => order.push(`text ${text.length}`));
    render(<Panel onLargePaste={() => order.push('announced')} onText={onText} />);
    fireEvent.change(field(), { target: { value: 'ab|cd' } });
    field().focus();
    field().setSelectionRange(2, 3); // the "|" is replaced
    const pasted = large('中国，hello\r\nworld\r');

    expect(paste(field(), pasted)).toBe(false);
    expect(order).toEqual(['text 5', 'announced']);
    expect(field().value).toBe('ab|cd');

    act(() => vi.advanceTimersToNextFrame());
    act(() => vi.runOnlyPendingTimers());
    const taken = pasted.replace(/\r\n?/g, '\n');
    expect(field().value).toBe(`ab${taken}cd`);
    expect(onText).toHaveBeenLastCalledWith(`ab${taken}cd`);
    expect(order).toHaveLength(3);
    expect([field().selectionStart, field().selectionEnd]).toEqual([2 + taken.length, 2 + taken.length]);
    expect(field()).toHaveFocus();

    // An edit back to the text the field held before the paste is an edit like any other.
    fireEvent.change(field(), { target: { value: 'ab|cd' } });
    expect(onText).toHaveBeenLastCalledWith('ab|cd');
  });

  it.each([
    ['a paste shorter than the large paste length', true, 'x'.repeat(LARGE_PASTE_LENGTH - 1)],
    ['a large paste into a panel that takes no announcement', false, 'x'.repeat(LARGE_PASTE_LENGTH)],
  ])('leaves %s to the engine', (_, announced, pasted) => {
    const announce = vi.fn();
    render(<Panel onLargePaste={announced ? announce : undefined} onText={vi.fn()} />);
    expect(paste(field(), pasted)).toBe(true);
    act(() => vi.runAllTimers());
    expect(announce).not.toHaveBeenCalled();
    expect(field().value).toBe('');
  });
});
