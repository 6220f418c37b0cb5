/** The view id of the overview page. */
export const DASHBOARD = 'dashboard';

const TOOL_PARAMETER = 'tool';

function parameterName(pair: string): string {
  const name = pair.split('=', 1)[0];
  try {
    return decodeURIComponent(name.replace(/\+/g, ' '));
  } catch {
    return name;
  }
}

/** The view id a query string names: its `tool` parameter, or "dashboard" when missing or empty. */
export function viewIdFromSearch(search: string): string {
  return new URLSearchParams(search).get(TOOL_PARAMETER) || DASHBOARD;
}

/**
 * `href` with its `tool` parameter set to `viewId` (removed for "dashboard"). Every other part of the
 * address, other query parameters included, is kept exactly as written; a first `tool` parameter is
 * replaced where it stands and any further ones are dropped.
 */
export function urlForView(href: string, viewId: string): string {
  const url = new URL(href);
  const pairs = url.search.replace(/^\?/, '').split('&').filter((pair) => pair !== '');
  const replacement = viewId === DASHBOARD ? [] : [`${TOOL_PARAMETER}=${encodeURIComponent(viewId)}`];
  const first = pairs.findIndex((pair) => parameterName(pair) === TOOL_PARAMETER);
  const kept = pairs.filter((pair) => parameterName(pair) !== TOOL_PARAMETER);
  kept.splice(first === -1 ? kept.length : first, 0, ...replacement);
  url.search = kept.length > 0 ? `?${kept.join('&')}` : '';
  return url.toString();
}
