import '@testing-library/jest-dom/vitest';
import { cleanup, configure } from '@testing-library/react';
import { afterEach, vi } from 'vitest';
import { UNIT_WAIT_LIMIT_MS } from './testing/unitWaits';

// Waits for a condition give up only when the test would (testing/unitWaits.ts), not after the frameworks'
// one second: Testing Library's findBy* and waitFor, and Vitest's vi.waitFor and vi.waitUntil, which have
// no setting of their own for it (expect.poll's is in vitest.config.ts).
configure({ asyncUtilTimeout: UNIT_WAIT_LIMIT_MS });
const patiently = <Options extends { timeout?: number; interval?: number }>(options: number | Options | undefined) => ({
  timeout: UNIT_WAIT_LIMIT_MS,
  ...(typeof options === 'number' ? { timeout: options } : options),
});
const { waitFor: boundedWaitFor, waitUntil: boundedWaitUntil } = vi;
vi.waitFor = (callback, options) => boundedWaitFor(callback, patiently(options));
vi.waitUntil = (callback, options) => boundedWaitUntil(callback, patiently(options));

afterEach(() => {
  cleanup();
  localStorage.clear();
});
