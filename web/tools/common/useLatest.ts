import { type RefObject, useLayoutEffect, useRef } from 'react';

/**
 * A ref that holds the newest committed `value`, for handlers made once (a drag's moves, a picker's
 * files, a loader's outcome) that must act on the newest props without being made anew. It is written
 * right after each commit, before the browser paints and before any event or observer can call such a
 * handler, so a handler never sees a value older than what is on screen; it must not be read during
 * render.
 */
export function useLatest<T>(value: T): RefObject<T> {
  const latest = useRef(value);
  useLayoutEffect(() => {
    latest.current = value;
  });
  return latest;
}
