import { afterEach, describe, expect, it, vi } from 'vitest';
import { DOWNLOAD_FAILED_EVENT, downloadFailedMessage, downloadViaLink, reportFailedDownloads } from './linkDownload';

describe('downloadViaLink', () => {
  it.each([
    ['Vexa二维码_1700000000000.jpg', 'Vexa二维码_1700000000000.jpg'],
    ['line\nfeed\r\ttab\u007f.png', 'line_feed__tab_.png'],
  ])('names the download %j %j', (fileName, expected) => {
    URL.createObjectURL = vi.fn(() => 'blob:x');
    URL.revokeObjectURL = vi.fn();
    const names: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      names.push(this.download);
    });
    downloadViaLink(new Blob(['x']), fileName);
    expect(names).toEqual([expected]);
    vi.restoreAllMocks();
  });
});

describe('reportFailedDownloads', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it.each([
    ['the name the page gave', { name: 'converted_1700000000000.webp' }, downloadFailedMessage('converted_1700000000000.webp')],
    ['no name', { name: 5 }, downloadFailedMessage('')],
    ['no detail', null, downloadFailedMessage('')],
  ])('alerts the user of a failed download with %s, until stopped', (_, detail, message) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    const stop = reportFailedDownloads();
    window.dispatchEvent(new CustomEvent(DOWNLOAD_FAILED_EVENT, { detail }));
    expect(alert.mock.calls).toEqual([[message]]);
    stop();
    window.dispatchEvent(new CustomEvent(DOWNLOAD_FAILED_EVENT, { detail }));
    expect(alert).toHaveBeenCalledOnce();
  });

  it('names the file in the message', () => {
    expect(downloadFailedMessage('a.png')).toBe('下载失败，文件未能保存：a.png');
  });
});
