/**
 * What a real-window test puts into the loaded page. Both live in the page's globals, so a full load
 * of the page (driver.get, a reload) drops them: call them again after each load, and move between tools
 * from inside the page (the sidebar).
 *
 *   await waitForPage(driver);
 *   await useStandInServices(driver, { qrImage: service.origin });  // read by web/shell/serviceAddress.ts
 *   await recordPageErrors(driver);
 *   ...
 *   expect(await takePageErrors(driver)).toEqual([]);
 */
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import type { WebDriver } from 'selenium-webdriver';
import type { ServiceName } from '../../shell/serviceAddress';

/**
 * Points the page's outside services at stand-ins on 127.0.0.1 ("http://127.0.0.1:<port>"). The page
 * takes them only under a test driver's control; this throws if the web view does not say it is.
 */
export async function useStandInServices(
  driver: WebDriver,
  services: Partial<Record<ServiceName, string>>,
): Promise<void> {
  const controlled = await driver.executeScript<boolean>(
    'window.__tollenStandInServices = arguments[0]; return navigator.webdriver === true;',
    services,
  );
  if (!controlled) throw new Error('the web view is not under the driver\'s control; it ignores stand-ins');
}

// Runs in the page: keeps every error event (a script's or a resource's that failed to load), every
// rejection nobody handled and every console.error call, as lines of text, until the test takes them.
const ERROR_RECORDER = `
  if (!window.__tollenPageErrors) {
    const errors = [];
    window.__tollenPageErrors = errors;
    const describe = (value) => {
      // WebKit's stack holds only the frames, not the message.
      if (value instanceof Error) return String(value) + (value.stack ? ' at ' + value.stack.replace(/\\n/g, ' < ') : '');
      if (typeof value === 'string') return value;
      try {
        return JSON.stringify(value) ?? String(value);
      } catch {
        return String(value);
      }
    };
    window.addEventListener('error', (event) => {
      const source = event.target && event.target !== window ? event.target.src || event.target.href : '';
      errors.push(source ? 'failed to load ' + source : 'error: ' + (event.error ? describe(event.error) : event.message));
    }, true);
    window.addEventListener('unhandledrejection', (event) => errors.push('unhandled rejection: ' + describe(event.reason)));
    const consoleError = console.error;
    console.error = function (...args) {
      errors.push('console.error: ' + args.map(describe).join(' '));
      return consoleError.apply(this, args);
    };
  }`;

/** Starts recording the page's errors (once per loaded page; a second call keeps the first recorder). */
export async function recordPageErrors(driver: WebDriver): Promise<void> {
  await driver.executeScript(ERROR_RECORDER);
}

/**
 * The page's errors since the recorder started or since the last take, and empties the record. Throws
 * if the page was loaded anew since the recorder started, since errors after that were not seen.
 */
export async function takePageErrors(driver: WebDriver): Promise<string[]> {
  const errors = await driver.executeScript<string[] | null>(
    'const errors = window.__tollenPageErrors; return errors ? errors.splice(0) : null;',
  );
  if (!errors) throw new Error('the page was loaded anew since recordPageErrors: its errors were not recorded');
  return errors;
}

/**
 * The address of one of the page's own modules in the built page (TOLLEN_WEB_DIST), "/assets/<name>-<hash>.js",
 * for a test that imports it into the page to call what it exports.
 */
export function builtModule(name: string): string {
  const dist = process.env.TOLLEN_WEB_DIST;
  if (!dist) throw new Error('TOLLEN_WEB_DIST is not set');
  const file = readdirSync(join(dist, 'assets')).find((found) => new RegExp(`^${name}-[\\w-]+\\.js$`).test(found));
  if (!file) throw new Error(`no ${name} module in the build`);
  return `/assets/${file}`;
}
