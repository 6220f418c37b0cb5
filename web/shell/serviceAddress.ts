/**
 * The base address (scheme, host and port) of an outside service: the quote service, the QR-code image
 * service. In the shipped program it is the built-in setting, and nothing a page, its address or its
 * stored data holds can change it.
 *
 * Tests replace the service with a stand-in on this machine. A browser under a test driver's control
 * (Chromium driven by the page tests, the program's own web view when WebKit's WebDriver started it with
 * "--automation") reports `navigator.webdriver`; only then is the global `__tollenStandInServices`, which
 * the driver defines, read, and only a plain http address on 127.0.0.1 with a port is taken from it.
 * A normal start of the program never allows automation, so it always uses the built-in address.
 */
export type ServiceName = 'quote' | 'qrImage';

const STAND_IN_ADDRESS = /^http:\/\/127\.0\.0\.1:\d{1,5}$/;

interface StandInServices {
  __tollenStandInServices?: Partial<Record<ServiceName, unknown>>;
}

export function serviceAddress(service: ServiceName, builtIn: string): string {
  if (typeof navigator === 'undefined' || navigator.webdriver !== true) return builtIn;
  const standIn = (globalThis as StandInServices).__tollenStandInServices?.[service];
  return typeof standIn === 'string' && STAND_IN_ADDRESS.test(standIn) ? standIn : builtIn;
}
