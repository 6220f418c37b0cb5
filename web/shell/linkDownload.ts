/**
 * How long an object URL handed to a link download stays valid. The page cannot observe when the web
 * view has started reading it, and some web views (WebKitGTK) read it only after the click has returned,
 * so the URL is revoked well after the download has started instead of at once.
 */
export const DOWNLOAD_URL_LIFETIME_MS = 60_000;

/**
 * `fileName` with every control character replaced by "_": the web view carries a download's name in a
 * header line, and one with a line break in it never starts, without a word to the page.
 */
export function downloadName(fileName: string): string {
  // eslint-disable-next-line no-control-regex -- control characters are what this replaces
  return fileName.replace(/[\u0000-\u001f\u007f]/g, '_');
}

/**
 * Hands `blob` to the web view's download under the name `fileName` (control characters replaced): a
 * temporary link is added to the body, clicked and removed; its object URL is revoked after
 * `DOWNLOAD_URL_LIFETIME_MS`.
 */
export function downloadViaLink(blob: Blob, fileName: string): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = downloadName(fileName);
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFETIME_MS);
}

/** The window event by which the host tells the page that a download it started failed. */
export const DOWNLOAD_FAILED_EVENT = 'tollen-download-failed';

/** What the user is told of a download that failed: no file was saved under that name. */
export function downloadFailedMessage(fileName: string): string {
  return `下载失败，文件未能保存：${fileName}`;
}

/**
 * From now on, tells the user through the page's alert (the host's message box) of every download the
 * host reports as failed, whichever tool started it and whether or not it is still shown. Returns the
 * function that stops it.
 */
export function reportFailedDownloads(): () => void {
  const report = (event: Event) => {
    const name = ((event as CustomEvent<unknown>).detail as { name?: unknown } | null)?.name;
    window.alert(downloadFailedMessage(typeof name === 'string' ? name : ''));
  };
  window.addEventListener(DOWNLOAD_FAILED_EVENT, report);
  return () => window.removeEventListener(DOWNLOAD_FAILED_EVENT, report);
}
