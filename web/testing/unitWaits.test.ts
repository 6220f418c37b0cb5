import { waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

// Later than every framework's own give-up time (one second) and than the five seconds this project once
// allowed Testing Library: a condition that comes true this late, as it may on a loaded machine, is still
// waited for.
const LATE_MS = 6_000;

describe('a wait for a condition in a unit test', () => {
  const waits: [string, (check: () => void) => Promise<unknown>][] = [
    ['vi.waitFor', (check) => vi.waitFor(check)],
    ['vi.waitUntil', (check) => vi.waitUntil(() => { try { check(); return true; } catch { return false; } })],
    ['expect.poll', (check) => expect.poll(() => { try { check(); return true; } catch { return false; } }).toBe(true)],
    ["Testing Library's waitFor", (check) => waitFor(check)],
  ];

  it.concurrent.each(waits)('%s does not give up on a condition that comes late', async (_name, wait) => {
    const start = performance.now();
    let checks = 0;
    await wait(() => {
      checks += 1;
      expect(performance.now() - start).toBeGreaterThan(LATE_MS);
    });
    expect(checks).toBeGreaterThan(1);
  });
});
