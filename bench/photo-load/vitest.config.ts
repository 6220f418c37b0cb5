// Run through run.sh here, from web/, where the benchmark's package imports resolve. No import:
// web/node_modules is not on this folder's path.
export default {
  test: {
    dir: new URL('.', import.meta.url).pathname,
    include: ['photoLoad.bench.ts'],
    environment: 'node',
    globals: true,
    testTimeout: 3_600_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
};
