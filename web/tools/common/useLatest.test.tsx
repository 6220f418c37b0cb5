import { act, fireEvent, render, screen } from '@testing-library/react';
import { type RefObject, startTransition, Suspense, use, useEffect, useState } from 'react';
import { describe, expect, it } from 'vitest';
import { useLatest } from './useLatest';

/** A promise that never settles: a render that reads it never commits. */
const never = new Promise<void>(() => undefined);

interface ProbeProps {
  value: number;
  /** Suspends the render after `useLatest` has been called. */
  wait?: Promise<void>;
  /** Each value the view's effect saw through the ref, and the ref of each committed render. */
  seen: { inEffect: number[]; refs: RefObject<number>[] };
}

/** A view whose click handler is made once, as the drag and picker handlers are, and reads the ref. */
function Probe({ value, wait, seen }: ProbeProps) {
  const latest = useLatest(value);
  const [read] = useState(() => () => String(latest.current));
  useEffect(() => {
    seen.inEffect.push(latest.current);
    seen.refs.push(latest);
  }, [value, latest, seen]);
  if (wait) use(wait);
  return (
    <button type="button" onClick={(event) => (event.currentTarget.title = read())}>
      {value}
    </button>
  );
}

const probe = (props: ProbeProps) => (
  <Suspense fallback="waiting">
    <Probe {...props} />
  </Suspense>
);

/** What the handler made at the first render reads now. */
function readByFirstHandler(): string {
  const button = screen.getByRole('button');
  fireEvent.click(button);
  return button.title;
}

describe('useLatest', () => {
  it('gives a handler made once the value of every later render, through one ref that effects can see', () => {
    const seen = { inEffect: [], refs: [] };
    const view = render(probe({ value: 1, seen }));
    expect(readByFirstHandler()).toBe('1');
    view.rerender(probe({ value: 2, seen }));
    expect(readByFirstHandler()).toBe('2');
    view.rerender(probe({ value: 3, seen }));
    expect(readByFirstHandler()).toBe('3');
    // An effect after the hook already sees its own render's value, and the ref never changes.
    expect(seen.inEffect).toEqual([1, 2, 3]);
    expect(new Set(seen.refs).size).toBe(1);
  });

  it('keeps the value on screen while a newer render waits and is not committed', async () => {
    const seen = { inEffect: [], refs: [] };
    const view = render(probe({ value: 1, seen }));
    await act(async () => {
      startTransition(() => view.rerender(probe({ value: 2, wait: never, seen })));
    });
    // The transition's render ran (and was held back): the screen still shows 1, and so does the ref.
    expect(screen.getByRole('button')).toHaveTextContent('1');
    expect(readByFirstHandler()).toBe('1');
    expect(seen.inEffect).toEqual([1]);
  });
});
