import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// The tool-switching benchmark, run by hand in the real window (bench/tool-switch/): one long case on the
// real-window harness. Never part of the test runs.
const benchFolder = join(dirname(fileURLToPath(import.meta.url)), '..', 'bench');

export default defineConfig({
  test: {
    environment: 'node',
    dir: benchFolder,
    include: ['**/*.measure.ts'],
    testTimeout: 3_600_000,
    hookTimeout: 120_000,
  },
});
