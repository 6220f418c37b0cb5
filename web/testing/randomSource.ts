import type { UniformSource } from '../tools/generators/uniformDraw';

/**
 * For tests: a source that gives `values` in order and throws once they are used up, so a test pins every
 * draw and also shows how many numbers a rule takes.
 */
export function pinnedSource(...values: number[]): UniformSource {
  let next = 0;
  return () => {
    if (next >= values.length) throw new Error(`pinned source used up after ${values.length} draws`);
    return values[next++];
  };
}
