import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadImageFiles } from './loadImageFile';

afterEach(() => vi.restoreAllMocks());

describe('loadImageFiles', () => {
  it('reads one file at a time, and a file that cannot be read fails alone', async () => {
    const readWhole = FileReader.prototype.readAsDataURL;
    const log: string[] = [];
    vi.spyOn(FileReader.prototype, 'readAsDataURL').mockImplementation(function (this: FileReader, blob: Blob) {
      const { name } = blob as File;
      log.push(`start ${name}`);
      if (name === 'b') {
        setTimeout(() => this.onerror?.(new ProgressEvent('error') as ProgressEvent<FileReader>), 0);
        return;
      }
      this.addEventListener('load', () => log.push(`end ${name}`));
      readWhole.call(this, blob);
    });
    const loads = loadImageFiles(['a', 'b', 'c'].map((name) => new File([name.repeat(100_000)], name)));
    await expect(loads[1]).rejects.toThrow('could not be read');
    await vi.waitFor(() => expect(log).toHaveLength(5));
    expect(log).toEqual(['start a', 'end a', 'start b', 'start c', 'end c']);
  });
});
