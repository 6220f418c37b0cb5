// Fixed at build time: where the maker can be reached, the site name appended to page titles, and the
// outside services the tools reach.

/** Support e-mail address shown in the contact dialog. */
export const SUPPORT_EMAIL = 'support@tollen.example';
/** The maker's web site, shown in the contact dialog as plain text. */
export const WEBSITE_ADDRESS = 'https://www.tollen.example';
/** The web site's name in domain form, appended to page titles. */
export const SITE_NAME = 'tollen.example';

/** Base address (scheme and host, no trailing slash) of the service that answers one quote by number. */
export const QUOTE_SERVICE_ADDRESS = 'https://quotes.tollen.example';
/** Base address (scheme and host, no trailing slash) of the web search page opened for a quote. */
export const QUOTE_SEARCH_ADDRESS = 'https://www.bing.com';
/** Referral code that the search page's address carries. */
export const QUOTE_SEARCH_REFERRAL = 'tollen';
/** Footer line of the daily quote: the maker's web domain. */
export const QUOTE_FOOTER_TEXT = SITE_NAME;

/** The QR-code image service: scheme and host. The QR tool adds the path and the query. */
export const QR_SERVICE_BASE = 'https://api.qrserver.com';
/** What the QR tool holds when it opens: the maker's web site. */
export const QR_DEFAULT_CONTENT = WEBSITE_ADDRESS;
