/**
 * Runs `work` on the page's thread in slices of about `sliceMs`, each in a task of its own, so that key
 * presses and frames are handled between them; the first slice starts after `delayMs`. Hands the work's
 * return value to `onDone`. Returns a function that stops the work (it is not resumed).
 */
export function runInSlices<T>(
  work: Generator<unknown, T>,
  onDone: (result: T) => void,
  delayMs = 0,
  sliceMs = 10,
): () => void {
  let timer = setTimeout(step, delayMs);
  function step(): void {
    const sliceEnd = performance.now() + sliceMs;
    for (;;) {
      const next = work.next();
      if (next.done) {
        onDone(next.value);
        return;
      }
      if (performance.now() >= sliceEnd) break;
    }
    timer = setTimeout(step, 0);
  }
  return () => clearTimeout(timer);
}
