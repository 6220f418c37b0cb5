import { defineConfig } from 'vitest/config';

// Real-window tests: the built program under Xvfb, driven through WebKitGTK's WebDriver.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/window/**/*.test.ts'],
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
