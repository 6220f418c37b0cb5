import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join } from 'node:path';
import { pathToFileURL } from 'node:url';
import type { Plugin } from 'vite';

/**
 * Serves `lucide-node:<name>` imports: the drawing (SVG node list) of the Lucide icon of that kebab-case
 * name, taken at build time from the icon data of the pinned lucide-react package. Only the plain node
 * list reaches the bundle; the package's own icon components never do.
 */
export function lucideNodes(): Plugin {
  const prefix = 'lucide-node:';
  const resolvedPrefix = '\0lucide-node:';
  const require = createRequire(import.meta.url);
  const iconsDir = join(dirname(require.resolve('lucide-react/package.json')), 'dist', 'esm', 'icons');

  // A renamed icon keeps its old name as a file that only re-exports the new one.
  function iconFile(name: string): string {
    const file = join(iconsDir, `${name}.mjs`);
    const alias = /^export \{ default \} from '\.\/([a-z0-9-]+)\.mjs';$/m.exec(readFileSync(file, 'utf8'));
    return alias ? join(iconsDir, `${alias[1]}.mjs`) : file;
  }

  return {
    name: 'tollen-lucide-nodes',
    enforce: 'pre',
    resolveId(id) {
      return id.startsWith(prefix) ? resolvedPrefix + id.slice(prefix.length) : null;
    },
    async load(id) {
      if (!id.startsWith(resolvedPrefix)) return null;
      const name = id.slice(resolvedPrefix.length);
      if (!/^[a-z0-9]+(-[a-z0-9]+)*$/.test(name)) this.error(`not an icon name: ${name}`);
      let data: { __iconData?: { node?: unknown } };
      try {
        data = (await import(pathToFileURL(iconFile(name)).href)) as typeof data;
      } catch (error) {
        this.error(`no Lucide icon named "${name}": ${String(error)}`);
      }
      const node = data.__iconData?.node;
      if (!Array.isArray(node) || node.length === 0) this.error(`Lucide icon "${name}" has no drawing`);
      return `export default ${JSON.stringify(node)};`;
    },
  };
}
