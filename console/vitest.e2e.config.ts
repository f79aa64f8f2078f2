import { defineConfig } from 'vitest/config';

// Browser end-to-end tests: they run in Node and drive Debian's chromium through
// playwright-core against a served console (see scripts/e2e-browser).
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/**/*.e2e.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
    reporters: ['verbose'],
  },
});
