// Run through run.sh here, from web/, where the benchmark's package imports resolve. No import:
// web/node_modules is not on this folder's path.
export default {
  test: {
    dir: new URL('.', import.meta.url).pathname,
    include: ['tool-switch.measure.ts'],
    environment: 'node',
    testTimeout: 3_600_000,
    hookTimeout: 120_000,
  },
};
