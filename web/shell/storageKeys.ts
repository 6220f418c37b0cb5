/**
 * Every local-storage key the page uses. They keep the "vexa_" prefix and their names as they are:
 * users' stored folds, histories and the day's quote live under exactly these keys, and a renamed key
 * would start every user from empty. The real-page tests name the keys literally for that reason.
 */

/** Fold list of the sidebar's groups (JSON array of group labels, in folding order). */
export const SIDEBAR_FOLDS_KEY = 'vexa_sidebar_collapsed';
/** The sidebar's narrow (icons only) mode (JSON true or false). */
export const SIDEBAR_NARROW_KEY = 'vexa_sidebar_is_collapsed';
/** Fold list of the overview page's groups. */
export const DASHBOARD_FOLDS_KEY = 'vexa_dashboard_collapsed';

/** The clipboard keeper's records (JSON array, newest first). */
export const CLIPBOARD_HISTORY_KEY = 'vexa_clipboard_history_v1';
/** The random-number tool's history (JSON array, newest first). */
export const RANDOM_NUMBER_HISTORY_KEY = 'vexa_random_num_history';
/** The lottery tool's tickets (JSON array, newest first). */
export const LOTTERY_HISTORY_KEY = 'vexa_lottery_history_v1';
/** The daily quote's record of the day: compact JSON `{"date": todayText, "quote": Quote}`. */
export const DAILY_QUOTE_KEY = 'vexa_daily_quote_v2';
