/**
 * The window's size and what of a tool it shows without scrolling.
 *
 *   await resizeWindow(app, 800, 600);                        // the program's start size
 *   expect(await outsideViewport(driver, { input: 'textarea', result: 'img[alt="QR Code"]' })).toEqual([]);
 *   const [fields, record] = await boxesOf(driver, ['input[type="number"]', 'li:first-child']);
 *   await expectShownTogether(driver, [{ id: 'random-num', heading: '随机数生成', use: drawOnce, shown: { … } }]);
 */
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { By, type WebDriver } from 'selenium-webdriver';
import { expect } from 'vitest';
import { type TollenApp, waitFor } from './tollen';

const run = promisify(execFile);

/** The program's own start size and a common larger one. */
export const WINDOW_SIZES = [
  { width: 800, height: 600 },
  { width: 1280, height: 800 },
] as const;

/**
 * Sets the window's size (without a window manager the page gets all of it) and waits until the X server
 * shows the window at that size and the page has drawn a frame at it: a click before that can land where
 * an element stood at the earlier size.
 */
export async function resizeWindow(app: TollenApp, width: number, height: number): Promise<void> {
  await app.driver.manage().window().setRect({ width, height });
  await waitFor(async () => {
    const { stdout: windows } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(app.pid)]);
    const window = windows.split('\n').find(Boolean);
    if (!window) return false;
    const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', window]);
    const geometry = Object.fromEntries(stdout.trim().split('\n').map((line) => line.split('=')));
    if (Number(geometry.WIDTH) !== width || Number(geometry.HEIGHT) !== height) return false;
    return app.driver.executeAsyncScript<boolean>(
      `const [width, height, done] = arguments;
       requestAnimationFrame(() => requestAnimationFrame(() => done(innerWidth === width && innerHeight === height)));`,
      width,
      height,
    );
  }, `the window to be ${width} × ${height}`);
}

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * For each selector the box around every element it finds, relative to the viewport, once the content
 * area has been scrolled back to its top; null for a selector that finds nothing.
 */
export function boxesOf(driver: WebDriver, selectors: string[]): Promise<(Box | null)[]> {
  return driver.executeScript<(Box | null)[]>(
    `document.querySelector('main')?.scrollTo(0, 0);
     return arguments[0].map((selector) => {
       const rects = Array.from(document.querySelectorAll(selector), (element) => element.getBoundingClientRect());
       if (rects.length === 0) return null;
       return {
         left: Math.min(...rects.map((rect) => rect.left)),
         top: Math.min(...rects.map((rect) => rect.top)),
         right: Math.max(...rects.map((rect) => rect.right)),
         bottom: Math.max(...rects.map((rect) => rect.bottom)),
       };
     });`,
    selectors,
  );
}

/**
 * Which of the named element groups (a selector each) the window does not show whole with the content
 * area at its top: one line each, naming the group and its box, or that it is missing. An empty list
 * when all are in view.
 */
export async function outsideViewport(driver: WebDriver, named: Record<string, string>): Promise<string[]> {
  const names = Object.keys(named);
  const boxes = await boxesOf(driver, Object.values(named));
  const [width, height] = await driver.executeScript<[number, number]>('return [innerWidth, innerHeight]');
  return names.flatMap((name, index) => {
    const box = boxes[index];
    if (!box) return [`${name}: not found`];
    const inside = box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height;
    const at = `${Math.round(box.left)},${Math.round(box.top)} – ${Math.round(box.right)},${Math.round(box.bottom)}`;
    return inside ? [] : [`${name} at ${at}, outside ${width} × ${height}`];
  });
}

/** Whether two boxes share any area. */
export function overlap(a: Box, b: Box): boolean {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

/** A tool's input and result as named selectors, what a user does first, and what else must hold. */
export interface ToolLayout {
  id: string;
  /** The tool's heading (an h2), there once the tool is drawn. */
  heading: string;
  use?: (driver: WebDriver) => Promise<void>;
  shown: Record<string, string>;
  check?: (driver: WebDriver) => Promise<void>;
}

/**
 * Opens each tool by its address, does what a user does first, and expects everything `shown` names in
 * view with the content area at its top; softly, so that one run names every tool that fails.
 */
export async function expectShownTogether(driver: WebDriver, tools: ToolLayout[]): Promise<void> {
  for (const { id, heading, use, shown, check } of tools) {
    await driver.get(`tollen://localhost/index.html?tool=${id}`);
    await waitFor(async () => (await driver.findElements(By.xpath(`//h2[text()="${heading}"]`))).length > 0, heading);
    await use?.(driver);
    expect.soft(await outsideViewport(driver, shown), id).toEqual([]);
    await check?.(driver);
  }
}
