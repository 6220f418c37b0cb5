import { defineConfig } from 'vitest/config';

// Page tests: the production build served on 127.0.0.1 and driven in headless Chromium.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/page/**/*.test.ts'],
    globalSetup: ['e2e/page/globalSetup.ts'],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    // Conditions polled with expect.poll get a deadline fit for a loaded two-core machine (default 1 s).
    expect: { poll: { timeout: 20_000 } },
  },
});
