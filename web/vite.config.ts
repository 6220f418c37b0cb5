import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';

const logoPath = fileURLToPath(new URL('./images/logo48.png', import.meta.url));

// The logo is referenced by its fixed path "/images/logo48.png" from the page and the views, so it is
// emitted under that name instead of a content-hashed one.
function fixedLogo(): Plugin {
  return {
    name: 'tollen-fixed-logo',
    apply: 'build',
    generateBundle() {
      this.emitFile({ type: 'asset', fileName: 'images/logo48.png', source: readFileSync(logoPath) });
    },
  };
}

export default defineConfig({
  base: '/',
  publicDir: false,
  plugins: [react(), fixedLogo()],
  build: {
    outDir: process.env.TOLLEN_WEB_OUT_DIR ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
  },
});
