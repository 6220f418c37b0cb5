import { defineConfig } from 'vitest/config';

// Checks of the sources themselves (label lint): the import graph of the front end and the benchmarks.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['lint/**/*.test.ts'],
  },
});
