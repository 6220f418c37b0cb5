// Fixed at build time: where the maker can be reached, and the site name appended to page titles.

/** Support e-mail address shown in the contact dialog. */
export const SUPPORT_EMAIL = 'support@tollen.example';
/** The maker's web site, shown in the contact dialog as plain text. */
export const WEBSITE_ADDRESS = 'https://www.tollen.example';
/** The web site's name in domain form, appended to page titles. */
export const SITE_NAME = 'tollen.example';
