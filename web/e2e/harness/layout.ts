/**
 * Where things are in the real window: whether elements show on screen without scrolling, and real
 * mouse-wheel input from the X server (WebKitGTK's driver sends no wheel events).
 *
 *   await showWindowAt(app, 800, 600);
 *   const found = await onScreen(app.driver, ['//img[@alt="Preview"]', '//button[normalize-space(.)="保存"]']);
 *   await turnWheel(app, '//img[@alt="Preview"]', 'up', 5);
 */
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import type { WebDriver } from 'selenium-webdriver';
import { type TollenApp, waitFor } from './tollen';

const run = promisify(execFile);

/** Sets the window's size and waits until the page has it. */
export async function showWindowAt(app: TollenApp, width: number, height: number): Promise<void> {
  await app.driver.manage().window().setRect({ width, height });
  await waitFor(
    async () => (await app.driver.executeScript<number[]>('return [innerWidth, innerHeight]')).join() === `${width},${height}`,
    `the page at ${width} × ${height}`,
  );
}

export interface OnScreen {
  /** The XPath expressions that found no element, or one lying partly outside the viewport. */
  outside: string[];
  /** How far the page's tool area (its main element) is scrolled. */
  scrolled: number;
}

/**
 * For the first element each XPath expression finds: whether it lies wholly inside the viewport, with
 * a size, while the tool area is scrolled to its top.
 */
export async function onScreen(driver: WebDriver, paths: readonly string[]): Promise<OnScreen> {
  return driver.executeScript<OnScreen>(
    `const found = (path) => document.evaluate(path, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
     const inside = (element) => {
       if (!element) return false;
       const rect = element.getBoundingClientRect();
       return rect.width > 0 && rect.height > 0 && rect.left >= 0 && rect.top >= 0 && rect.right <= innerWidth && rect.bottom <= innerHeight;
     };
     return { outside: arguments[0].filter((path) => !inside(found(path))), scrolled: document.querySelector('main').scrollTop };`,
    paths,
  );
}

/** Turns the mouse wheel `steps` notches `direction` over the middle of the element `path` finds. */
export async function turnWheel(app: TollenApp, path: string, direction: 'up' | 'down', steps: number): Promise<void> {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid)]);
  const window = stdout.split('\n').find(Boolean);
  if (!window) throw new Error('the program shows no window');
  const middle = await app.driver.executeScript<{ x: number; y: number }>(
    `const rect = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue.getBoundingClientRect();
     return { x: Math.round(rect.left + rect.width / 2), y: Math.round(rect.top + rect.height / 2) };`,
    path,
  );
  // Relative to the window, whose client area is the page under Xvfb (no window manager, no frame).
  await run('xdotool', ['mousemove', '--window', window, '--sync', String(middle.x), String(middle.y)]);
  await run('xdotool', ['click', '--repeat', String(steps), '--delay', '50', direction === 'up' ? '4' : '5']);
}
