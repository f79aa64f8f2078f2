import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// Absolute asset paths: the host serves the console from its own origin root and
// the browser build is served with an SPA fallback, so deep links must resolve
// /assets/... from any route.
export default defineConfig({
  base: '/',
  plugins: [react(), tailwindcss()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    sourcemap: false,
    rolldownOptions: {
      treeshake: {
        // HeroUI keeps the style variants of all its components in one module, each built
        // by a top-level `tv(...)` call without a pure annotation; marked pure, the
        // variants of components a chunk does not use are dropped from it.
        manualPureFunctions: ['tv'],
      },
    },
  },
  server: { port: 5173, strictPort: false },
  preview: { port: 4173, strictPort: false },
});
