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
    // A catch-all for a test that hangs, never a judgement of speed (testing/unitWaits.ts).
    testTimeout: UNIT_TEST_LIMIT_MS,
    hookTimeout: UNIT_TEST_LIMIT_MS,
    expect: { poll: { timeout: UNIT_WAIT_LIMIT_MS } },
  },
});
