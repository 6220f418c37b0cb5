import { defineConfig } from 'vitest/config';
import { lucideNodes } from './vite.lucide-nodes';

// Real-window tests: the built program under Xvfb, driven through WebKitGTK's WebDriver.
export default defineConfig({
  // The walk through every tool takes the tool list from the catalogue, which imports the icon data.
  plugins: [lucideNodes()],
  test: {
    environment: 'node',
    include: ['e2e/window/**/*.test.ts'],
    testTimeout: 120_000,
    hookTimeout: 120_000,
    fileParallelism: false,
    // Conditions polled with expect.poll get a deadline fit for a loaded two-core machine (default 1 s).
    expect: { poll: { timeout: 20_000 } },
  },
});
