/**
 * How long an object URL handed to a link download stays valid. The page cannot observe when the web
 * view has started reading it, and some web views (WebKitGTK) read it only after the click has returned,
 * so the URL is revoked well after the download has started instead of at once.
 */
export const DOWNLOAD_URL_LIFETIME_MS = 60_000;

/**
 * Hands `blob` to the web view's download under the name `fileName`: a temporary link is added to the
 * body, clicked and removed; its object URL is revoked after `DOWNLOAD_URL_LIFETIME_MS`.
 */
export function downloadViaLink(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFETIME_MS);
}
