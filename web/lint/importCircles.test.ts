import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { afterEach, describe, expect, it } from 'vitest';
import { compilerOptionsOf, describeCircle, importCircles, importGraph } from './importGraph';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const bench = resolve(web, '..', 'bench');

describe('import circles of a small tree', () => {
  const options: ts.CompilerOptions = { moduleResolution: ts.ModuleResolutionKind.Bundler, module: ts.ModuleKind.ESNext };
  let folder = '';
  afterEach(() => rmSync(folder, { recursive: true, force: true }));

  function circlesOf(files: Record<string, string>): string[] {
    folder = mkdtempSync(join(tmpdir(), 'import-circles-'));
    for (const [name, text] of Object.entries(files)) {
      mkdirSync(dirname(join(folder, name)), { recursive: true });
      writeFileSync(join(folder, name), text);
    }
    return importCircles(importGraph([folder], options)).map((circle) => describeCircle(circle, folder));
  }

  it.each([
    [
      'a type-only import back',
      { 'a.content.ts': "import type { Quote } from './a.logic';\nexport const all: Quote[] = [];", 'a.logic.ts': "import { all } from './a.content';\nexport interface Quote { text: string }\nexport const first = all[0];" },
      ['a.content.ts → a.logic.ts → a.content.ts'],
    ],
    [
      'a dynamic import back',
      { 'catalogue.ts': "export const load = () => import('./tool/View');", 'tool/View.tsx': "import { load } from '../catalogue';\nexport default load;" },
      ['catalogue.ts → tool/View.tsx → catalogue.ts'],
    ],
    [
      'a re-export, three files round',
      { 'a.ts': "export * from './b';", 'b.ts': "export { c } from './c';", 'c.ts': "import './a';\nexport const c = 1;" },
      ['a.ts → b.ts → c.ts → a.ts'],
    ],
    ['a file importing itself', { 'self.ts': "import * as self from './self';\nexport const me = self;" }, ['self.ts → self.ts']],
    [
      'two separate circles',
      { 'a.ts': "import './b';", 'b.ts': "import './a';", 'c/x.ts': "import './y';", 'c/y.ts': "import './x';" },
      ['a.ts → b.ts → a.ts', 'c/x.ts → c/y.ts → c/x.ts'],
    ],
    [
      'a diamond, no circle',
      { 'top.ts': "import './left';\nimport './right';", 'left.ts': "import './bottom';", 'right.ts': "import type { B } from './bottom';", 'bottom.ts': 'export type B = 1;' },
      [],
    ],
    [
      'packages, virtual modules and worker addresses, no circle',
      { 'a.ts': "import react from 'react';\nimport node from 'lucide-node:clock';\nnew Worker(new URL('./a.ts', import.meta.url));\nexport { react, node };" },
      [],
    ],
  ])('%s', (_, files, expected) => {
    expect(circlesOf(files)).toEqual(expected);
  });
});

describe('the front end and the benchmarks', () => {
  const graph = importGraph([web, bench], compilerOptionsOf(join(web, 'tsconfig.json')));

  it('import each other without a circle', () => {
    expect(importCircles(graph).map((circle) => describeCircle(circle, web))).toEqual([]);
  });

  it('are read whole: type-only, dynamic and cross-tree imports are edges', () => {
    const edge = (from: string, to: string) => graph.get(resolve(web, from))?.includes(resolve(web, to));
    expect(edge('tools/generators/DailyQuote/DailyQuote.logic.ts', 'tools/generators/DailyQuote/DailyQuote.content.ts')).toBe(true);
    expect(edge('tools/generators/DailyQuote/DailyQuote.tsx', 'tools/generators/DailyQuote/DailyQuote.content.ts')).toBe(true);
    expect(edge('shell/catalogue.ts', 'tools/text/WordCount/WordCount.tsx')).toBe(true);
    expect(edge('../bench/drop/drop.bench.ts', 'e2e/harness/tollen.ts')).toBe(true);
  });
});
