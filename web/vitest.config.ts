import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import { lucideNodes } from './vite.lucide-nodes';

export default defineConfig({
  plugins: [lucideNodes(), react()],
  test: {
    environment: 'jsdom',
    include: ['shell/**/*.test.{ts,tsx}', 'tools/**/*.test.{ts,tsx}'],
    setupFiles: ['./vitest.setup.ts'],
    css: false,
    // Room for a loaded two-core CI machine; the slowest test takes under a second on an idle one.
    testTimeout: 20_000,
  },
});
