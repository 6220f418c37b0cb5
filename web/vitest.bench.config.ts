import { defineConfig } from 'vitest/config';

// The image benchmark (bench/image/run.sh): the built program under Xvfb beside headless Chromium.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/bench/**/*.bench.ts'],
    testTimeout: 1_800_000,
    hookTimeout: 300_000,
    fileParallelism: false,
  },
});
