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

// Each shared icon (with its drawing) gets a chunk of its own, named after it, so that a tool fetches
// only the icons it draws and every shared icon is fetched once.
function sharedChunkName(moduleId: string): string | null {
  const id = moduleId.replace(/\\/g, '/');
  const icon = /\/shell\/icons\/shared\/([a-z0-9-]+)\.ts$/.exec(id) ?? /^\0lucide-node:([a-z0-9-]+)$/.exec(id);
  return icon && sharedIcons.has(icon[1]) ? icon[1] : null;
}

const sharedIcons = new Set([
  'arrow-down', 'arrow-right', 'calendar', 'circle-alert', 'copy', 'download',
  'hash', 'image', 'scissors', 'search', 'trash-2', 'upload',
]);

export default defineConfig({
  base: '/',
  publicDir: false,
  plugins: [lucideNodes(), react(), fixedLogo()],
  // The image encoder worker loads its WebAssembly codec with a dynamic import, which needs module
  // output.
  worker: { format: 'es' },
  build: {
    outDir: process.env.TOLLEN_WEB_OUT_DIR ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rolldownOptions: {
      // The save bridge is always a module of its own ("HelperSave"), with its exports under their own
      // names, whichever tools import it.
      input: {
        index: fileURLToPath(new URL('./index.html', import.meta.url)),
        HelperSave: fileURLToPath(new URL('./shell/HelperSave.ts', import.meta.url)),
      },
      preserveEntrySignatures: 'allow-extension',
      output: {
        codeSplitting: {
          groups: [{ name: sharedChunkName, debugName: 'shared icons', includeDependenciesRecursively: false }],
        },
      },
    },
  },
});
