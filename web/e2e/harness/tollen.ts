/**
 * Real-window harness: the built program under Xvfb, driven through WebKitGTK's WebDriver.
 *
 * The test process runs inside `xvfb-run` (ctest's web.window does that) and TOLLEN_BINARY names the
 * built program. Each launch starts /usr/bin/WebKitWebDriver on a free port and opens a session whose
 * "webkitgtk:browserOptions" start the program with "--automation"; the program gets a HOME and XDG
 * folders of its own (downloads, pictures and documents folders included).
 *
 *   const app = await launchTollen();             // app.driver is a selenium-webdriver WebDriver
 *   await waitForPage(app.driver);                // the start page loaded and rendered
 *   await waitFor(async () => (await app.driver.getTitle()) !== '', 'a page title');
 *   await answerDialog({ title: 'Save', text: 'picture', key: 'Return' });   // a GTK dialog, via xdotool
 *   const [bytes] = await waitForDownload(app, /^picture\.png$/);         // a page download, in Downloads
 *   isNotBlank(await windowScreenshot(app));     // the window's pixels, through the X server
 *   await app.restart();                          // a new program on the same folders
 *   await app.stop();                             // ends program and driver, removes the folders
 *
 * Waiting is always for a condition with a deadline (`waitFor`), never a fixed sleep.
 */
import { type ChildProcess, execFile, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http';

export { isNotBlank } from './png';

const run = promisify(execFile);
const driverBinary = '/usr/bin/WebKitWebDriver';

/** Polls `condition` every 50 ms until it is truthy; throws naming `what` after `timeoutMs`. */
export async function waitFor<T>(
  condition: () => Promise<T> | T,
  what: string,
  timeoutMs = 30_000,
): Promise<NonNullable<T>> {
  const deadline = Date.now() + timeoutMs;
  let lastError: unknown;
  for (;;) {
    try {
      const value = await condition();
      if (value) return value as NonNullable<T>;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() >= deadline) {
      throw new Error(`timed out waiting for ${what}${lastError ? `: ${String(lastError)}` : ''}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** Waits until the window shows the program's own page, loaded and rendered into #root. */
export async function waitForPage(driver: WebDriver, timeoutMs = 30_000): Promise<void> {
  await waitFor(
    () =>
      driver.executeScript<boolean>(
        'return location.protocol === "tollen:" && document.readyState === "complete" && ' +
          '(document.getElementById("root")?.childElementCount ?? 0) > 0',
      ),
    'the page to be loaded and rendered',
    timeoutMs,
  );
}

/** The folders a launched program sees as its home and XDG folders. */
export interface TollenDirs {
  root: string;
  home: string;
  data: string;
  state: string;
  cache: string;
  config: string;
  downloads: string;
  pictures: string;
  documents: string;
}

export function makeDirs(): TollenDirs {
  const root = mkdtempSync(join(tmpdir(), 'tollen-window-'));
  const home = join(root, 'home');
  const dirs: TollenDirs = {
    root,
    home,
    data: join(home, '.local/share'),
    state: join(home, '.local/state'),
    cache: join(home, '.cache'),
    config: join(home, '.config'),
    downloads: join(home, 'Downloads'),
    pictures: join(home, 'Pictures'),
    documents: join(home, 'Documents'),
  };
  for (const dir of Object.values(dirs)) mkdirSync(dir, { recursive: true });
  writeFileSync(
    join(dirs.config, 'user-dirs.dirs'),
    'XDG_DOWNLOAD_DIR="$HOME/Downloads"\nXDG_PICTURES_DIR="$HOME/Pictures"\nXDG_DOCUMENTS_DIR="$HOME/Documents"\n',
  );
  return dirs;
}

function environmentFor(dirs: TollenDirs): NodeJS.ProcessEnv {
  return {
    ...process.env,
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.data,
    XDG_STATE_HOME: dirs.state,
    XDG_CACHE_HOME: dirs.cache,
    XDG_CONFIG_HOME: dirs.config,
    // No desktop portal here: GTK shows its own file chooser, which xdotool can drive.
    GTK_USE_PORTAL: '0',
  };
}

async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => resolve(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

/** Process ids whose parent is `pid`. */
function childrenOf(pid: number): number[] {
  const children: number[] = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[1]) === pid) children.push(Number(entry));
    } catch {
      // The process ended while we looked.
    }
  }
  return children;
}

function descendantsOf(pid: number): number[] {
  const children = childrenOf(pid);
  return children.flatMap((child) => [child, ...descendantsOf(child)]);
}

/** Process ids of the web processes that draw the program's page (WebKit's children of the program). */
export function webProcessesOf(pid: number): number[] {
  return descendantsOf(pid).filter((child) => {
    try {
      // The kernel keeps the first 15 characters of the name.
      return readFileSync(`/proc/${child}/comm`, 'utf8').trim() === 'WebKitWebProces';
    } catch {
      return false;
    }
  });
}

function isRunning(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

export interface TollenApp {
  driver: WebDriver;
  /** What the program (and the driver) wrote to standard error since this launch or restart. */
  stderr(): string;
  dirs: TollenDirs;
  /** The program's process id (a child of the driver). */
  pid: number;
  /** Ends this program and driver and starts both again on the same folders. */
  restart(): Promise<void>;
  /** Ends the program and the driver; removes the folders unless `keepDirs`. */
  stop(options?: { keepDirs?: boolean }): Promise<void>;
}

export interface LaunchOptions {
  binary?: string;
  dirs?: TollenDirs;
  /** Variables added to the program's environment (LANG, for one). */
  env?: NodeJS.ProcessEnv;
}

export async function launchTollen(options: LaunchOptions = {}): Promise<TollenApp> {
  const binary = options.binary ?? process.env.TOLLEN_BINARY;
  if (!binary) throw new Error('TOLLEN_BINARY is not set');
  if (!process.env.DISPLAY) throw new Error('no DISPLAY: run the window tests under xvfb-run');
  const dirs = options.dirs ?? makeDirs();

  let webDriverProcess: ChildProcess | undefined;
  let errorOutput = '';
  const app: TollenApp = {
    driver: undefined as unknown as WebDriver,
    stderr: () => errorOutput,
    dirs,
    pid: 0,
    async restart() {
      await app.stop({ keepDirs: true });
      await start();
    },
    async stop({ keepDirs = false } = {}) {
      const program = app.pid;
      // WebKit's own processes may outlive the program briefly; the folders go only once all have ended.
      const tree = program ? [program, ...descendantsOf(program)] : [];
      // Close the window the way a user does, so that the program ends on its own and WebKit writes
      // out what the page stored; a session ended while the program runs kills it instead.
      await app.driver?.close().catch(() => undefined);
      await waitFor(() => !program || !isRunning(program), 'the program to end after its window closed', 15_000).catch(
        () => undefined,
      );
      await app.driver?.quit().catch(() => undefined);
      if (webDriverProcess && webDriverProcess.exitCode === null) {
        const exited = new Promise((resolve) => webDriverProcess?.once('exit', resolve));
        webDriverProcess.kill('SIGTERM');
        await exited;
      }
      if (program && isRunning(program)) process.kill(program, 'SIGKILL');
      await waitFor(() => tree.every((pid) => !isRunning(pid)), 'the program and its processes to end', 15_000);
      if (!keepDirs) rmSync(dirs.root, { recursive: true, force: true });
    },
  };

  async function start(): Promise<void> {
    const port = await freePort();
    // The program inherits the driver's folder: a save dialog without a folder opens in the home.
    const spawned = spawn(driverBinary, [`--port=${port}`], {
      env: { ...environmentFor(dirs), ...options.env },
      cwd: dirs.home,
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    webDriverProcess = spawned;
    errorOutput = '';
    spawned.stderr?.setEncoding('utf8');
    spawned.stderr?.on('data', (chunk: string) => {
      errorOutput += chunk;
    });
    const url = `http://127.0.0.1:${port}`;
    await waitFor(
      async () => spawned.exitCode === null && (await fetch(`${url}/status`)).ok,
      'WebKitWebDriver to listen',
      15_000,
    );
    app.driver = await WebDriver.createSession(new Executor(new HttpClient(url)), {
      'webkitgtk:browserOptions': { binary, args: ['--automation'] },
    });
    app.pid = await waitFor(() => childrenOf(spawned.pid ?? -1)[0], 'the program process', 10_000);
  }

  await start();
  return app;
}

/** Names in the program's downloads folder that match `pattern`, WebKit's partial files left out. */
export function downloadsMatching(app: TollenApp, pattern: RegExp): string[] {
  return readdirSync(app.dirs.downloads).filter((name) => pattern.test(name) && !name.endsWith('.wkdownload'));
}

/**
 * Waits for at least `count` downloads matching `pattern` to be complete (no partial file of WebKit left,
 * none empty) and returns their bytes in the order of their names.
 */
export async function waitForDownload(app: TollenApp, pattern: RegExp, count = 1): Promise<Buffer[]> {
  const names = await waitFor(() => {
    const found = downloadsMatching(app, pattern);
    const partial = readdirSync(app.dirs.downloads).some((name) => name.endsWith('.wkdownload'));
    return found.length >= count && !partial && found.every((name) => statSync(join(app.dirs.downloads, name)).size > 0)
      ? found
      : undefined;
  }, `${count} download(s) matching ${pattern}`);
  return names.sort().map((name) => readFileSync(join(app.dirs.downloads, name)));
}

/**
 * The program's window as the X server shows it, as a base64 PNG: what the user sees, captured outside the
 * web view (WebDriver's own screenshot asks the web view for a snapshot, which never answers when the page
 * is drawn without GPU compositing, as the program draws it).
 */
export async function windowScreenshot(app: TollenApp): Promise<string> {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid)]);
  const window = stdout.split('\n').find(Boolean);
  if (!window) throw new Error('the program shows no window');
  const png = await run('import', ['-window', window, 'png24:-'], { encoding: 'buffer', maxBuffer: 64 << 20 });
  return png.stdout.toString('base64');
}

/** X window ids of visible windows whose title matches `title` exactly. */
export async function findWindows(title: string): Promise<string[]> {
  const pattern = `^${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`;
  try {
    const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', pattern]);
    return stdout.split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits with 1 when nothing matches
  }
}

/** Waits for a visible window titled `title` that is not one of `exclude` (ids from findWindows). */
export async function waitForWindow(title: string, exclude: string[] = [], timeoutMs = 30_000): Promise<string> {
  const windows = await waitFor(async () => {
    const found = (await findWindows(title)).filter((id) => !exclude.includes(id));
    return found.length > 0 ? found : undefined;
  }, `a window titled "${title}"`, timeoutMs);
  return windows[0];
}

/**
 * Answers a GTK dialog as a user would: waits for the window titled `title` (other than the windows in
 * `exclude`, such as the main window when a box shares its title), gives it the keyboard, replaces the
 * focused field's text with `text` if given, presses `key`, and waits until it has gone. `key` is
 * Return, Escape, or a button's mnemonic such as 'alt+c' for "_Cancel".
 */
export async function answerDialog(options: {
  title: string;
  text?: string;
  key: 'Return' | 'Escape' | `alt+${string}`;
  exclude?: string[];
}) {
  const window = await waitForWindow(options.title, options.exclude);
  await run('xdotool', ['windowfocus', '--sync', window]);
  if (options.text !== undefined) {
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+a']);
    // Keys go through the X server in order: the text is in the field before the final key arrives.
    await run('xdotool', ['type', '--delay', '15', options.text]);
  }
  await run('xdotool', ['key', '--clearmodifiers', options.key]);
  await waitFor(async () => !(await findWindows(options.title)).includes(window), `"${options.title}" to close`);
}

/**
 * Makes a stand-in the user's default web browser in `dirs`, registered the desktop's usual way (a
 * desktop entry for the http and https schemes in the XDG data folder, chosen in mimeapps.list). It
 * writes each address it is given as one line; the function returns a reader of those lines.
 */
export function installStandInBrowser(dirs: TollenDirs): () => string[] {
  const opened = join(dirs.root, 'opened.txt');
  const script = join(dirs.root, 'browser.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
  mkdirSync(join(dirs.data, 'applications'), { recursive: true });
  writeFileSync(
    join(dirs.data, 'applications', 'stand-in-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=${script} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;\n',
  );
  writeFileSync(
    join(dirs.config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=stand-in-browser.desktop\n' +
      'x-scheme-handler/https=stand-in-browser.desktop\n',
  );
  return () => {
    try {
      return readFileSync(opened, 'utf8').split('\n').filter(Boolean);
    } catch {
      return [];
    }
  };
}
