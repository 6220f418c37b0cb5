// Fixed at build time: where the maker can be reached, the site name appended to page titles, and the
// outside services the tools reach.

/** Support e-mail address shown in the contact dialog. */
export const SUPPORT_EMAIL = 'support@tollen.example';
/** The maker's web site, shown in the contact dialog as plain text. */
export const WEBSITE_ADDRESS = 'https://www.tollen.example';
/** The web site's name in domain form, appended to page titles. */
export const SITE_NAME = 'tollen.example';

/** The QR-code image service: scheme and host. The QR tool adds the path and the query. */
export const QR_SERVICE_BASE = 'https://api.qrserver.com';
/** What the QR tool holds when it opens: the maker's web site. */
export const QR_DEFAULT_CONTENT = WEBSITE_ADDRESS;

/** The outside services whose base address a test may replace, each with its compiled-in address. */
const SERVICE_BASES = { qrImage: QR_SERVICE_BASE } as const;
export type ServiceName = keyof typeof SERVICE_BASES;

/** Session-storage key through which an automated test names its stand-in for `name`. */
export function serviceOverrideKey(name: ServiceName): string {
  return `tollen_test_service_${name}`;
}

/**
 * The base address (scheme, host and port) of the outside service `name`. Tests point it at a stand-in
 * server on this machine: only while the browser is driven by automation (`navigator.webdriver`, true
 * only in a browser that a WebDriver or DevTools session controls; the program allows that only when
 * WebKit's driver starts it, never on a normal start) is the session-storage entry `serviceOverrideKey(name)`
 * read, and only an http(s) address in it counts. Session storage ends with the window, so nothing a test
 * leaves behind reaches a later run; every other run uses the compiled-in address.
 */
export function serviceBase(name: ServiceName): string {
  const compiledIn = SERVICE_BASES[name];
  try {
    if (navigator.webdriver !== true) return compiledIn;
    const override = sessionStorage.getItem(serviceOverrideKey(name));
    if (!override) return compiledIn;
    const address = new URL(override);
    return address.protocol === 'http:' || address.protocol === 'https:' ? address.origin : compiledIn;
  } catch {
    return compiledIn;
  }
}
