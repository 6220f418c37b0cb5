import { useState, type ReactElement } from 'react';

/** The sign that a tool is at work: a small spinning ring and "处理中...", in the colour of `className`. */
export function BusySign({ className }: { className: string }): ReactElement {
  return (
    <span role="status" className={`flex items-center gap-1.5 text-xs ${className}`}>
      <span className="h-3 w-3 animate-spin rounded-full border-2 border-current border-t-transparent opacity-80" />
      处理中...
    </span>
  );
}

/**
 * Whether a large paste into a `TextPanel` is still being taken in. `begin` is the panel's `onLargePaste`
 * (the sign is drawn before the seconds the text takes to go in), `arrived` is called with every new text
 * of the panel, and the paste counts as taken in once its text has arrived and `settled` holds (say, a
 * deferred count has caught up with the text).
 */
export function useLargePaste(settled: boolean): { busy: boolean; begin: () => void; arrived: () => void } {
  const [phase, setPhase] = useState<'taking' | 'arrived' | null>(null);
  // Dropped in the render that finds it taken in, before that render is drawn.
  if (phase === 'arrived' && settled) setPhase(null);
  return {
    busy: phase !== null,
    begin: () => setPhase('taking'),
    arrived: () => setPhase((current) => (current === 'taking' ? 'arrived' : current)),
  };
}
