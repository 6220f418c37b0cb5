import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig, type Plugin } from 'vite';
import react from '@vitejs/plugin-react';
import { lucideNodes } from './vite.lucide-nodes';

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

// Modules that several tool modules share get a chunk of their own each, named after the module, so that
// a tool fetches only what it draws and every shared piece is fetched once: the save bridge and each
// shared icon (with its drawing).
function sharedChunkName(moduleId: string): string | null {
  const id = moduleId.replace(/\\/g, '/');
  const icon = /\/shell\/icons\/shared\/([a-z0-9-]+)\.ts$/.exec(id) ?? /^\0lucide-node:([a-z0-9-]+)$/.exec(id);
  if (icon && sharedIcons.has(icon[1])) return icon[1];
  if (/\/shell\/(HelperSave|host|linkDownload)\.ts$/.test(id)) return 'HelperSave';
  return null;
}

const sharedIcons = new Set([
  'arrow-down', 'arrow-right', 'calendar', 'circle-alert', 'copy', 'download',
  'hash', 'image', 'scissors', 'search', 'trash-2', 'upload',
]);

export default defineConfig({
  base: '/',
  publicDir: false,
  plugins: [lucideNodes(), react(), fixedLogo()],
  build: {
    outDir: process.env.TOLLEN_WEB_OUT_DIR ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rolldownOptions: {
      output: {
        codeSplitting: {
          groups: [{ name: sharedChunkName, debugName: 'shared tool modules', includeDependenciesRecursively: false }],
        },
      },
    },
  },
});
