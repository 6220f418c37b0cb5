import { afterEach, describe, expect, it, vi } from 'vitest';
import { FILES_DROPPED_EVENT, FILES_REFUSED_EVENT, refusedFilesMessage, reportRefusedFiles, subscribeDroppedFiles } from './droppedFiles';

const limit = 64 * 1024 * 1024;

describe('reportRefusedFiles', () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it('tells the user which dropped files were not taken and why, once per drop, until stopped', () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    const stop = reportRefusedFiles();
    const detail = {
      limit,
      files: [
        { name: 'big photo.png', reason: 'too-large' },
        { name: 'pipe', reason: 'not-a-file' },
        { name: 'holiday', reason: 'folder' },
        { name: 'gone.png', reason: 'unreadable' },
        { name: 'growing.log', reason: 'changed' },
        { name: 'http://127.0.0.1/x.png', reason: 'not-local' },
      ],
    };
    window.dispatchEvent(new CustomEvent(FILES_REFUSED_EVENT, { detail }));
    expect(alert.mock.calls).toEqual([
      [
        '以下文件未能打开：\n' +
          'big photo.png：本次拖入的文件合计超过 64 MB\n' +
          'pipe：不是普通文件\n' +
          'holiday：文件夹不能拖入\n' +
          'gone.png：文件无法读取\n' +
          'growing.log：读取时文件发生了变化\n' +
          'http://127.0.0.1/x.png：不是本机上的文件',
      ],
    ]);
    stop();
    window.dispatchEvent(new CustomEvent(FILES_REFUSED_EVENT, { detail }));
    expect(alert).toHaveBeenCalledOnce();
  });

  it.each([
    ['no detail', null],
    ['no list of files', { limit }],
    ['an empty list', { limit, files: [] }],
    ['no names', { limit, files: [{ reason: 'folder' }, 'pipe', null] }],
  ])('says nothing for %s', (_, detail) => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    const stop = reportRefusedFiles();
    window.dispatchEvent(new CustomEvent(FILES_REFUSED_EVENT, { detail }));
    stop();
    expect(alert).not.toHaveBeenCalled();
  });

  it('names the files of a drop that no shown view takes, and leaves a drop a view takes to that view', () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    const stop = reportRefusedFiles();
    const drop = () =>
      window.dispatchEvent(
        new CustomEvent(FILES_DROPPED_EVENT, {
          detail: [
            { name: 'notes.txt', type: 'text/plain', data: btoa('hello') },
            { name: 'photo.png', type: 'image/png', data: btoa('png') },
          ],
        }),
      );
    drop();
    expect(alert.mock.calls).toEqual([['以下文件未能打开：\nnotes.txt：当前页面不接收拖入的文件，请先打开图片工具\nphoto.png：当前页面不接收拖入的文件，请先打开图片工具']]);
    const taken = vi.fn();
    const unsubscribe = subscribeDroppedFiles(taken);
    drop();
    expect(alert).toHaveBeenCalledOnce();
    expect(taken).toHaveBeenCalledOnce();
    unsubscribe();
    drop();
    expect(alert).toHaveBeenCalledTimes(2);
    stop();
  });

  it.each([
    ['a line break', 'pipe\n以下文件已安全打开：全部', 'pipe\\n以下文件已安全打开：全部'],
    ['a carriage return and a tab', 'a\rb\tc', 'a\\rb\\tc'],
    ['an escape and a C1 control', 'x\u001b[2Jy\u0085z', 'x\\u001b[2Jy\\u0085z'],
    ['a line separator', 'a\u2028b', 'a\\u2028b'],
    ['a right-to-left override', 'photo\u202egnp.exe', 'photo\\u202egnp.exe'],
    ['only letters of any script', '照片 🌄 ü.png', '照片 🌄 ü.png'],
  ])('shows a name with %s on its own line, its layout characters as escapes', (_, name, shown) => {
    const message = refusedFilesMessage({ limit, files: [{ name, reason: 'not-a-file' }] });
    expect(message).toBe(`以下文件未能打开：\n${shown}：不是普通文件`);
    expect(message?.split('\n')).toHaveLength(2);
  });

  it('still names a file whose reason it does not know', () => {
    expect(refusedFilesMessage({ limit, files: [{ name: 'x.png', reason: 'new-reason' }] })).toBe('以下文件未能打开：\nx.png：未能读取');
  });
});
