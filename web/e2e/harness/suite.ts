import { afterAll, beforeAll } from 'vitest';
import { launchTollen, type LaunchOptions, type TollenApp, waitForPage } from './tollen';

/** A program that a suite of window tests shares. */
export interface SuiteProgram {
  /** The running program; only inside the suite's tests and hooks, once it has started. */
  readonly app: TollenApp;
}

/**
 * Starts the program before the tests of the suite it is called in and waits for its page; stops it
 * after them, its folders removed. A suite that needs more around the start calls `launchTollen` itself.
 */
export function launchForSuite(options: LaunchOptions = {}): SuiteProgram {
  let app: TollenApp | undefined;

  beforeAll(async () => {
    app = await launchTollen(options);
    await waitForPage(app.driver);
  });

  afterAll(async () => {
    await app?.stop();
  });

  return {
    get app() {
      if (!app) throw new Error('the program of this suite has not started');
      return app;
    },
  };
}
