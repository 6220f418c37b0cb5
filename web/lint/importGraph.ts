import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import ts from 'typescript';

/** Each source file (absolute path) with the source files it imports, in import order. */
export type ImportGraph = Map<string, string[]>;

const SOURCE = /\.(?:[cm]?[jt]s|tsx|jsx)$/;
const SKIPPED_FOLDERS = new Set(['node_modules', 'dist', '.git']);

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return SKIPPED_FOLDERS.has(entry.name) ? [] : sourceFiles(path);
    return SOURCE.test(entry.name) ? [path] : [];
  });
}

/** The compiler options of a tsconfig.json, for resolving imports the way the type check does. */
export function compilerOptionsOf(tsconfigPath: string): ts.CompilerOptions {
  const config = ts.readConfigFile(tsconfigPath, ts.sys.readFile);
  if (config.error) throw new Error(ts.flattenDiagnosticMessageText(config.error.messageText, '\n'));
  return ts.parseJsonConfigFileContent(config.config, ts.sys, dirname(tsconfigPath)).options;
}

/**
 * The imports among the source files under `folders`: every static import and re-export, type-only ones
 * included (a circle of types still ties two modules together), and every `import()`. Imports of packages
 * and of names the resolver cannot place (virtual modules, workers built from a URL) are not edges.
 */
export function importGraph(folders: readonly string[], options: ts.CompilerOptions): ImportGraph {
  const files = folders.flatMap((folder) => sourceFiles(resolve(folder)));
  const known = new Set(files);
  const graph: ImportGraph = new Map();
  for (const file of files) {
    const { importedFiles } = ts.preProcessFile(readFileSync(file, 'utf8'), true, true);
    const targets = importedFiles.flatMap(({ fileName }) => {
      const module = ts.resolveModuleName(fileName, file, options, ts.sys).resolvedModule;
      if (!module || module.isExternalLibraryImport) return [];
      const target = resolve(module.resolvedFileName);
      return known.has(target) ? [target] : [];
    });
    graph.set(file, [...new Set(targets)]);
  }
  return graph;
}

/**
 * One circle for each group of files that reach each other through imports (a file importing itself is
 * such a group too): the files in import order, starting from the first of the group in path order.
 */
export function importCircles(graph: ImportGraph): string[][] {
  // Tarjan's strongly connected components, iteratively so that a deep import chain cannot overflow.
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const onStack = new Set<string>();
  const stack: string[] = [];
  const groups: string[][] = [];
  let next = 0;
  for (const start of [...graph.keys()].sort()) {
    if (index.has(start)) continue;
    const work: { file: string; edge: number }[] = [{ file: start, edge: 0 }];
    index.set(start, next);
    low.set(start, next++);
    stack.push(start);
    onStack.add(start);
    while (work.length > 0) {
      const frame = work[work.length - 1];
      const targets = graph.get(frame.file) ?? [];
      if (frame.edge < targets.length) {
        const target = targets[frame.edge++];
        if (!index.has(target)) {
          index.set(target, next);
          low.set(target, next++);
          stack.push(target);
          onStack.add(target);
          work.push({ file: target, edge: 0 });
        } else if (onStack.has(target)) {
          low.set(frame.file, Math.min(low.get(frame.file)!, index.get(target)!));
        }
        continue;
      }
      work.pop();
      if (work.length > 0) {
        const parent = work[work.length - 1].file;
        low.set(parent, Math.min(low.get(parent)!, low.get(frame.file)!));
      }
      if (low.get(frame.file) === index.get(frame.file)) {
        const group: string[] = [];
        let member: string;
        do {
          member = stack.pop()!;
          onStack.delete(member);
          group.push(member);
        } while (member !== frame.file);
        const selfImport = group.length === 1 && (graph.get(group[0]) ?? []).includes(group[0]);
        if (group.length > 1 || selfImport) groups.push(group);
      }
    }
  }
  return groups.map((group) => circleThrough(graph, group)).sort((a, b) => a[0].localeCompare(b[0]));
}

/** A shortest circle from the group's first file (path order) back to it, inside the group. */
function circleThrough(graph: ImportGraph, group: readonly string[]): string[] {
  const members = new Set(group);
  const first = [...group].sort()[0];
  const cameFrom = new Map<string, string>();
  const queue = [first];
  for (let at = 0; at < queue.length; at++) {
    for (const target of graph.get(queue[at]) ?? []) {
      if (!members.has(target)) continue;
      if (target === first) {
        const circle = [queue[at]];
        while (circle[0] !== first) circle.unshift(cameFrom.get(circle[0])!);
        return circle;
      }
      if (!cameFrom.has(target)) {
        cameFrom.set(target, queue[at]);
        queue.push(target);
      }
    }
  }
  throw new Error(`no circle through ${first}`);
}

/** A circle as the reader sees it: "a.ts → b.ts → a.ts", paths relative to `root`. */
export function describeCircle(circle: readonly string[], root: string): string {
  return [...circle, circle[0]].map((file) => relative(root, file)).join(' → ');
}
