import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { lucideNodes } from './vite.lucide-nodes';
import { UNIT_TEST_LIMIT_MS, UNIT_WAIT_LIMIT_MS } from './testing/unitWaits';

export default defineConfig({
  plugins: [lucideNodes(), react()],
  test: {
    environment: 'jsdom',
    include: ['shell/**/*.test.{ts,tsx}', 'tools/**/*.test.{ts,tsx}', 'testing/**/*.test.{ts,tsx}'],
    setupFiles: ['./vitest.setup.ts'],
    css: false,
    // Half the processors: each worker is a process of its own that must answer the runner within a fixed
    // minute of its start, which a worker for every processor missed while the tests run beside the other
    // suites (the whole run at load 45-55 failed that way, though every unit passed).
    maxWorkers: '50%',
    // A catch-all for a test that hangs, never a judgement of speed (testing/unitWaits.ts).
    testTimeout: UNIT_TEST_LIMIT_MS,
    hookTimeout: UNIT_TEST_LIMIT_MS,
    expect: { poll: { timeout: UNIT_WAIT_LIMIT_MS } },
  },
});
