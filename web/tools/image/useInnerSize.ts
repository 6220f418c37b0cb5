import { type RefObject, useCallback, useLayoutEffect, useState } from 'react';
import type { Size } from './CropBox';

/** The room inside `element`: its client size less its padding, in CSS pixels. */
function innerSize(element: HTMLElement): Size {
  const style = getComputedStyle(element);
  const padding = (a: string, b: string) => (parseFloat(a) || 0) + (parseFloat(b) || 0);
  return {
    width: Math.max(0, element.clientWidth - padding(style.paddingLeft, style.paddingRight)),
    height: Math.max(0, element.clientHeight - padding(style.paddingTop, style.paddingBottom)),
  };
}

/**
 * Calls `onResize` whenever `element` changes size (where the page has no ResizeObserver, whenever the
 * window does); returns the function that stops it.
 */
export function observeResize(element: HTMLElement, onResize: () => void): () => void {
  if (typeof ResizeObserver === 'undefined') {
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }
  const observer = new ResizeObserver(onResize);
  observer.observe(element);
  return () => observer.disconnect();
}

/**
 * The room inside the element of `ref` (its content box), measured before the first paint, again before
 * the paint after `layoutKey` changes (for what changes the layout around it in the same render) and
 * whenever the element changes size; null until measured. The element's own size must not follow what
 * is fitted into it.
 */
export function useInnerSize(ref: RefObject<HTMLElement | null>, layoutKey?: unknown): Size | null {
  const [size, setSize] = useState<Size | null>(null);
  const measure = useCallback(() => {
    const element = ref.current;
    if (!element) return;
    setSize((previous) => {
      const next = innerSize(element);
      return previous && previous.width === next.width && previous.height === next.height ? previous : next;
    });
  }, [ref]);
  useLayoutEffect(measure, [measure, layoutKey]);
  useLayoutEffect(() => {
    const element = ref.current;
    return element ? observeResize(element, measure) : undefined;
  }, [ref, measure]);
  return size;
}
