// Serves a production build of the page on 127.0.0.1 the way the host does, and opens it in headless
// Chromium. Shared by every page test:
//
//   const site = await serveDist(await distFolder());
//   const chromium = await launchChromium();
//   const page = await openPage(chromium.context, site, '/?tool=word-count', { width: 1280, height: 800 });
//   ...
//   await chromium.close(); await site.close();
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext, type Page } from 'playwright-core';

const webRoot = join(dirname(fileURLToPath(import.meta.url)), '..', '..');

/**
 * The built page to test: TOLLEN_WEB_DIST when set, otherwise a fresh production build in a temporary
 * folder (made once per test run by the page tests' global set-up, which sets TOLLEN_WEB_DIST).
 */
export function distFolder(): string {
  const given = process.env.TOLLEN_WEB_DIST;
  if (given) return given;
  const out = mkdtempSync(join(tmpdir(), 'tollen-web-dist-'));
  execFileSync('npx', ['vite', 'build', '--logLevel', 'error'], {
    cwd: webRoot,
    env: { ...process.env, TOLLEN_WEB_OUT_DIR: out },
    stdio: 'inherit',
  });
  process.env.TOLLEN_WEB_DIST = out;
  return out;
}

const PNG_SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
const WASM_SIGNATURE = Buffer.from([0x00, 0x61, 0x73, 0x6d]);

// The host decides the content type from the bytes' signature first, then from the request path's
// extension; anything it does not know is served as a page.
function contentType(requestPath: string, body: Buffer): string {
  if (body.subarray(0, 8).equals(PNG_SIGNATURE)) return 'image/png';
  if (body.subarray(0, 4).equals(WASM_SIGNATURE)) return 'application/wasm';
  const extension = /\.([^./]+)$/.exec(requestPath)?.[1] ?? '';
  switch (extension) {
    case 'js':
    case 'mjs':
      return 'text/javascript';
    case 'css':
      return 'text/css';
    case 'json':
      return 'application/json';
    case 'svg':
      return 'image/svg+xml';
    default:
      return 'text/html';
  }
}

export interface ServedSite {
  /** "http://127.0.0.1:<port>" */
  origin: string;
  /** Request paths served so far, in order (query strings dropped). */
  requests: string[];
  close: () => Promise<void>;
}

/** Serves `folder` on 127.0.0.1 at a random port; a path that names no file is answered with index.html. */
export async function serveDist(folder: string): Promise<ServedSite> {
  const root = normalize(folder);
  const requests: string[] = [];
  const server: Server = createServer((request, response) => {
    const url = new URL(request.url ?? '/', 'http://127.0.0.1');
    let path: string;
    try {
      path = decodeURIComponent(url.pathname);
    } catch {
      path = url.pathname;
    }
    requests.push(path);
    const candidates = [path, `${path}.html`, `${path.replace(/\/$/, '')}/index.html`, '/index.html'];
    const file = candidates
      .map((candidate) => normalize(join(root, candidate)))
      .find((candidate) => candidate.startsWith(root + sep) && existsSync(candidate) && statSync(candidate).isFile());
    if (!file) {
      response.writeHead(404).end();
      return;
    }
    const body = readFileSync(file);
    response.writeHead(200, { 'Content-Type': contentType(path, body), 'Cache-Control': 'no-store' });
    response.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  if (address === null || typeof address === 'string') throw new Error('no port');
  return {
    origin: `http://127.0.0.1:${address.port}`,
    requests,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}

export interface LaunchedChromium {
  context: BrowserContext;
  /** The profile folder; pass it to another `launchChromium` to find local storage again. */
  userDataDir: string;
  close: () => Promise<void>;
}

/**
 * Starts Debian's Chromium headless with a profile of its own (fresh unless `userDataDir` is given).
 * `close` ends the browser and removes a profile it made.
 */
export async function launchChromium(options: { userDataDir?: string } = {}): Promise<LaunchedChromium> {
  const userDataDir = options.userDataDir ?? mkdtempSync(join(tmpdir(), 'tollen-chromium-'));
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-quic',
    ],
    viewport: { width: 1280, height: 800 },
    acceptDownloads: true,
  });
  return {
    context,
    userDataDir,
    close: async () => {
      await context.close();
      if (!options.userDataDir) rmSync(userDataDir, { recursive: true, force: true });
    },
  };
}

/**
 * Opens `path` of `site` in a new tab of the given size and waits until the frame has drawn and a tool the
 * path names has its module (`toolModuleLoaded`): no test bets on how fast a module loads.
 */
export async function openPage(
  context: BrowserContext,
  site: ServedSite,
  path: string,
  viewport: { width: number; height: number } = { width: 1280, height: 800 },
): Promise<Page> {
  const page = await context.newPage();
  await page.setViewportSize(viewport);
  await page.goto(site.origin + path);
  await toolModuleLoaded(page);
  return page;
}

/**
 * Waits, without a time limit of its own, until the frame is drawn and the tool it shows has its module:
 * the loading view, drawn in the frame's first render, is gone.
 */
export async function toolModuleLoaded(page: Page): Promise<void> {
  await page.locator('aside').waitFor({ timeout: 0 });
  await page.getByText('加载工具模块...').waitFor({ state: 'detached', timeout: 0 });
}

/**
 * Keeps a screenshot of `page` as <name>.png in TOLLEN_SCREENSHOT_DIR when that is set (for looking at
 * what a test saw); does nothing otherwise.
 */
export async function keepScreenshot(page: Page, name: string, options: { fullPage?: boolean } = {}): Promise<void> {
  const folder = process.env.TOLLEN_SCREENSHOT_DIR;
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  await page.screenshot({ path: join(folder, `${name}.png`), fullPage: options.fullPage ?? false });
}

/** The served build and the browser of one test file, made in `beforeAll` and closed in `afterAll`. */
export interface PageTestSession {
  site: ServedSite;
  chromium: LaunchedChromium;
}

/**
 * Registers the usual set-up of a page-test file with the given hooks: the production build served on
 * 127.0.0.1 and a fresh headless Chromium, optionally allowed to use the clipboard. The returned object
 * is filled once `beforeAll` has run.
 */
export function usePageTestSession(
  hooks: { beforeAll: (fn: () => Promise<void>) => void; afterAll: (fn: () => Promise<void>) => void },
  options: { clipboard?: boolean } = {},
): PageTestSession {
  const session = {} as PageTestSession;
  hooks.beforeAll(async () => {
    session.site = await serveDist(distFolder());
    session.chromium = await launchChromium();
    if (options.clipboard) {
      await session.chromium.context.grantPermissions(['clipboard-read', 'clipboard-write'], {
        origin: session.site.origin,
      });
    }
  });
  hooks.afterAll(async () => {
    await session.chromium?.close();
    await session.site?.close();
  });
  return session;
}
