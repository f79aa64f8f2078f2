import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// The grid bench page, built apart from the console: its own entry, relative asset
// paths (served from a throwaway static server) and an output outside console/dist.
const here = path.dirname(fileURLToPath(import.meta.url));

export default defineConfig({
  root: here,
  base: './',
  plugins: [react(), tailwindcss()],
  logLevel: 'warn',
  build: {
    outDir: path.resolve(here, '../../../build/bench/grid'),
    emptyOutDir: true,
    sourcemap: false,
    // One entry, one chunk: the size warning says nothing here.
    chunkSizeWarningLimit: 2000,
  },
});
