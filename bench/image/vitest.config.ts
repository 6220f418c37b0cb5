// Run through run.sh here, from web/, where the benchmarks' package imports resolve. No import:
// web/node_modules is not on this folder's path.
export default {
  test: {
    dir: new URL('.', import.meta.url).pathname,
    include: ['*.bench.ts'],
    environment: 'node',
    testTimeout: 1_800_000,
    hookTimeout: 300_000,
    fileParallelism: false,
  },
};
