import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { DOWNLOAD_URL_LIFETIME_MS } from './linkDownload';
import { getPlatform, saveFailedMessage, saveImage, toBytes, type SaveRequest } from './HelperSave';
import { WRITE_PIECE_BYTES } from './host';

type Handler = (args: unknown, options?: { headers?: Record<string, string> }) => Promise<unknown>;

const SIX = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp'];
const FIVE = SIX.slice(0, 5);
const PNG_DATA_URL = 'data:image/png;base64,iVBORw0KGgo=';
const PNG_BYTES = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

let calls: { command: string; args: unknown; headers?: Record<string, string> }[];

function fakeHost(platform: string | undefined, handlers: Record<string, Handler> = {}) {
  globalThis.HostOsInfo = platform === undefined ? undefined : { platform };
  globalThis.HostBridge = async (command, args, options) => {
    calls.push({ command, args, headers: options?.headers });
    const handler = handlers[command];
    if (!handler) throw `command ${command} not found`;
    return handler(args, options);
  };
}

const answer = (value: unknown): Handler => async () => value;
const refuse = (text: string): Handler => async () => {
  throw text;
};

async function save(options: Partial<SaveRequest>) {
  const onSuccess = vi.fn();
  const onError = vi.fn();
  await saveImage({ data: PNG_DATA_URL, fileName: 'Vexa裁剪_1700000000000.png', onSuccess, onError, ...options });
  return { onSuccess, onError, errorMessage: () => String((onError.mock.calls[0]?.[0] as Error)?.message ?? onError.mock.calls[0]?.[0]) };
}

const written = () => calls.find((call) => call.command === 'plugin:fs|write_file');

beforeEach(() => {
  calls = [];
  vi.spyOn(console, 'log').mockImplementation(() => undefined);
});

afterEach(() => {
  globalThis.HostOsInfo = undefined;
  globalThis.HostBridge = undefined;
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('toBytes', () => {
  it.each([
    ['a Blob', new Blob([new Uint8Array([1, 2, 255])]), [1, 2, 255]],
    ['an ArrayBuffer', new Uint8Array([0, 7]).buffer, [0, 7]],
    ['a data URL', PNG_DATA_URL, PNG_BYTES],
    ['a data URL with a second comma', 'data:text/plain;base64,QUJD,RA==', [65, 66, 67]],
    ['a data URL with nothing after the comma', 'data:,', []],
    ['plain text', 'abc', [97, 98, 99]],
    ['Chinese text', '汉', [0xe6, 0xb1, 0x89]],
  ])('%s', async (_, data, bytes) => {
    expect([...(await toBytes(data))]).toEqual(bytes);
  });

  // A crop's PNG is tens of megabytes: copying it held the page's thread besides the copy the bridge makes.
  it('takes an ArrayBuffer as it is, without a copy', async () => {
    const buffer = new Uint8Array([3, 4]).buffer;
    expect((await toBytes(buffer)).buffer).toBe(buffer);
  });

  it.each([
    ['a Uint8Array', new Uint8Array([1])],
    ['a number', 5],
    ['null', null],
  ])('rejects %s as an unsupported data type', async (_, data) => {
    await expect(toBytes(data)).rejects.toThrow('Unsupported data type');
  });

  it('rejects a data URL whose base64 does not decode', async () => {
    await expect(toBytes('data:image/png;base64,@@@')).rejects.toThrow();
  });
});

describe('saveImage through the save dialog', () => {
  describe('with data still being made', () => {
    /** Data that is made when `make` is called. */
    function later() {
      let make!: (data: Blob | ArrayBuffer | null) => void;
      const data = new Promise<Blob | ArrayBuffer | null>((resolve) => {
        make = resolve;
      });
      return { data, make };
    }

    it('opens the dialog at once, filtered for the type named, and writes the bytes once made', async () => {
      fakeHost('linux', { 'plugin:dialog|save': answer('/tmp/crop.png'), 'plugin:fs|write_file': answer(null) });
      const { data, make } = later();
      const onSuccess = vi.fn();
      const saved = saveImage({ data, fileName: 'crop.png', mimeType: 'image/png', onSuccess });
      await vi.waitFor(() => expect(calls).toHaveLength(1));
      expect((calls[0].args as { options: { filters: unknown } }).options.filters).toEqual([{ name: 'Images', extensions: SIX }]);
      expect(written()).toBeUndefined();
      make(new Uint8Array(PNG_BYTES).buffer);
      await saved;
      expect([...(written()!.args as Uint8Array)]).toEqual(PNG_BYTES);
      expect(onSuccess).toHaveBeenCalledOnce();
    });

    it.each([
      ['could not be made', null],
      ['is not of the type named', new Uint8Array([0xff, 0xd8, 0xff, 0xe0]).buffer],
    ])('writes nothing and says so when the picture %s', async (_, made) => {
      fakeHost('linux', { 'plugin:dialog|save': answer('/tmp/crop.png'), 'plugin:fs|write_file': answer(null) });
      const { onSuccess, onError, errorMessage } = await save({ data: Promise.resolve(made), mimeType: 'image/png' });
      expect(written()).toBeUndefined();
      expect(onSuccess).not.toHaveBeenCalled();
      expect(onError).toHaveBeenCalledOnce();
      expect(errorMessage()).toBe('The picture could not be made');
    });

    it('has the host write a file it keeps once made, its bytes never crossing, and says when it could not', async () => {
      fakeHost('linux', { 'plugin:dialog|save': answer('/tmp/crop.png'), write_held_file: answer(null) });
      const kept = { held: 'f00d', size: 12 };
      const { onSuccess } = await save({ data: Promise.resolve(kept), mimeType: 'image/png' });
      expect(calls.map((call) => [call.command, call.args])).toEqual([
        ['plugin:dialog|save', { options: { defaultPath: 'Vexa裁剪_1700000000000.png', filters: [{ name: 'Images', extensions: SIX }] } }],
        ['write_held_file', { held: 'f00d', path: '/tmp/crop.png' }],
      ]);
      expect(onSuccess).toHaveBeenCalledOnce();

      calls = [];
      fakeHost('linux', { 'plugin:dialog|save': answer('/tmp/crop.png'), write_held_file: refuse('write_held_file: the disk is full') });
      const failed = await save({ data: Promise.resolve(kept), mimeType: 'image/png' });
      expect(failed.onSuccess).not.toHaveBeenCalled();
      expect(failed.errorMessage()).toBe('write_held_file: the disk is full');
    });

    it('downloads the bytes once made on a page without a host', async () => {
      const link = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => undefined);
      URL.createObjectURL = vi.fn(() => 'blob:x');
      URL.revokeObjectURL = vi.fn();
      const { onSuccess } = await save({ data: Promise.resolve(new Blob([new Uint8Array(PNG_BYTES)])) });
      expect(link).toHaveBeenCalledOnce();
      expect(onSuccess).toHaveBeenCalledOnce();
    });
  });

  it.each([
    ['linux', SIX],
    ['windows', SIX],
    ['macos', FIVE],
  ])('on %s proposes the name, filters images and writes the decoded bytes', async (platform, extensions) => {
    fakeHost(platform, { 'plugin:dialog|save': answer('/home/u/图片 1.png'), 'plugin:fs|write_file': answer(null) });
    const { onSuccess, onError } = await save({});
    expect(calls[0]).toEqual({
      command: 'plugin:dialog|save',
      args: { options: { defaultPath: 'Vexa裁剪_1700000000000.png', filters: [{ name: 'Images', extensions }] } },
      headers: undefined,
    });
    expect([...(written()!.args as Uint8Array)]).toEqual(PNG_BYTES);
    expect(written()!.headers).toEqual({ path: encodeURIComponent('/home/u/图片 1.png'), options: 'undefined' });
    expect(onSuccess).toHaveBeenCalledOnce();
    expect(onError).not.toHaveBeenCalled();
    expect(console.log).toHaveBeenCalledWith('Platform:', platform);
  });

  // The host adds the filter's first extension to a name typed without one: that is the data's own.
  const JPEG_DATA_URL = 'data:image/jpeg;base64,/9j/4AAQ';
  it.each([
    ['PNG data', 'linux', PNG_DATA_URL, undefined, SIX],
    ['JPEG data the image tools call "image/jpg"', 'linux', JPEG_DATA_URL, 'image/jpg', ['jpg', 'png', 'jpeg', 'gif', 'webp', 'bmp']],
    ['JPEG data mislabelled as PNG', 'linux', JPEG_DATA_URL, 'image/png', ['jpg', 'png', 'jpeg', 'gif', 'webp', 'bmp']],
    ['PNG data mislabelled as JPEG', 'linux', PNG_DATA_URL, 'image/jpeg', SIX],
    ['a GIF Blob', 'linux', new Blob([new Uint8Array([0x47, 0x49, 0x46, 0x38])]), 'image/gif', ['gif', 'png', 'jpg', 'jpeg', 'webp', 'bmp']],
    ['a BMP', 'linux', 'data:image/bmp;base64,Qk0=', 'image/bmp', ['bmp', 'png', 'jpg', 'jpeg', 'gif', 'webp']],
    ['a BMP where the dialog offers none', 'macos', 'data:image/bmp;base64,Qk0=', 'image/bmp', FIVE],
    ['text of no picture type', 'linux', 'abc', 'text/plain', SIX],
  ])('puts the extension of %s first in the filter on %s', async (_, platform, data, mimeType, extensions) => {
    fakeHost(platform, { 'plugin:dialog|save': answer('/tmp/x'), 'plugin:fs|write_file': answer(null) });
    await save({ data, mimeType });
    expect((calls[0].args as { options: { filters: unknown } }).options.filters).toEqual([{ name: 'Images', extensions }]);
  });

  it.each([
    ['a Blob', new Blob([new Uint8Array([9, 8, 7])], { type: 'image/jpeg' }), [9, 8, 7]],
    ['plain text', 'abc', [97, 98, 99]],
  ])('writes %s byte for byte', async (_, data, bytes) => {
    fakeHost('linux', { 'plugin:dialog|save': answer('/tmp/x.bmp'), 'plugin:fs|write_file': answer(null) });
    const { onSuccess } = await save({ data, mimeType: 'image/jpeg' });
    expect([...(written()!.args as Uint8Array)]).toEqual(bytes);
    expect(onSuccess).toHaveBeenCalledOnce();
  });

  // The web view copies a call's body on the page's thread: a large file goes in pieces the host puts together.
  describe('a file larger than one piece', () => {
    const large = () => {
      const bytes = new Uint8Array(2 * WRITE_PIECE_BYTES + 5);
      bytes.set(PNG_BYTES);
      for (let i = PNG_BYTES.length; i < bytes.length; i++) bytes[i] = (i * 7) % 251;
      return bytes;
    };
    const pieces = () => calls.filter((call) => call.command === 'plugin:fs|write_file');

    it('goes in pieces, one call after the other, that make up its bytes and name one write', async () => {
      let inFlight = 0;
      let most = 0;
      fakeHost('linux', {
        'plugin:dialog|save': answer('/tmp/big.png'),
        'plugin:fs|write_file': async () => {
          most = Math.max(most, ++inFlight);
          await new Promise((resolve) => setTimeout(resolve, 1));
          inFlight--;
          return null;
        },
      });
      const bytes = large();
      const { onSuccess } = await save({ data: bytes.buffer, mimeType: 'image/png' });
      expect(onSuccess).toHaveBeenCalledOnce();
      expect(most).toBe(1);
      const sent = pieces();
      expect(sent.map((call) => (call.args as Uint8Array).byteLength)).toEqual([WRITE_PIECE_BYTES, WRITE_PIECE_BYTES, 5]);
      const joined = new Uint8Array(bytes.length);
      for (const call of sent) joined.set(call.args as Uint8Array, Number(call.headers!['write-offset']));
      expect(Buffer.from(joined).equals(Buffer.from(bytes))).toBe(true);
      const [first] = sent;
      expect(first.headers!['write-id']).toMatch(/^[0-9a-f]{16}$/);
      for (const call of sent) {
        expect(call.headers).toMatchObject({ path: encodeURIComponent('/tmp/big.png'), options: 'undefined', 'write-id': first.headers!['write-id'], 'write-total': String(bytes.length) });
      }
      expect(sent.map((call) => call.headers!['write-offset'])).toEqual(['0', String(WRITE_PIECE_BYTES), String(2 * WRITE_PIECE_BYTES)]);
    });

    it('stops at a refused piece and says what the host said', async () => {
      let count = 0;
      fakeHost('linux', {
        'plugin:dialog|save': answer('/tmp/big.png'),
        'plugin:fs|write_file': async () => {
          if (++count === 2) throw 'no space left on device';
          return null;
        },
      });
      const { onSuccess, onError, errorMessage } = await save({ data: large().buffer, mimeType: 'image/png' });
      expect(onSuccess).not.toHaveBeenCalled();
      expect(onError).toHaveBeenCalledOnce();
      expect(errorMessage()).toBe('no space left on device');
      expect(pieces()).toHaveLength(2);
    });

    it('of exactly one piece goes whole, as a smaller one does', async () => {
      fakeHost('linux', { 'plugin:dialog|save': answer('/tmp/one.png'), 'plugin:fs|write_file': answer(null) });
      const bytes = large().subarray(0, WRITE_PIECE_BYTES).slice();
      await save({ data: bytes.buffer, mimeType: 'image/png' });
      expect(pieces()).toHaveLength(1);
      expect(pieces()[0].headers).toEqual({ path: encodeURIComponent('/tmp/one.png'), options: 'undefined' });
    });
  });

  it.each([
    ['the user cancels', { 'plugin:dialog|save': answer(null) }, {}, 'Save cancelled', 1],
    ['the host refuses the dialog', { 'plugin:dialog|save': refuse('dialog.save not allowed') }, {}, 'dialog.save not allowed', 1],
    [
      'the host refuses the write',
      { 'plugin:dialog|save': answer('/tmp/x.png'), 'plugin:fs|write_file': refuse('forbidden path: /tmp/x.png') },
      {},
      'forbidden path: /tmp/x.png',
      2,
    ],
    ['the data is a Uint8Array', {}, { data: new Uint8Array([1]) as never }, 'Unsupported data type', 0],
    ['the base64 does not decode', {}, { data: 'data:image/png;base64,@@@' }, '', 0],
  ])('ends in onError when %s', async (_, handlers, options, message, hostCalls) => {
    fakeHost('linux', handlers);
    const { onSuccess, onError, errorMessage } = await save(options);
    expect(onSuccess).not.toHaveBeenCalled();
    expect(onError).toHaveBeenCalledOnce();
    if (message) expect(errorMessage()).toBe(message);
    expect(calls).toHaveLength(hostCalls);
  });

  it('without callbacks never rejects, says nothing of a cancel and tells the user of a failure', async () => {
    const alert = vi.spyOn(window, 'alert').mockImplementation(() => undefined);
    fakeHost('linux', { 'plugin:dialog|save': answer(null) });
    await expect(saveImage({ data: PNG_DATA_URL, fileName: 'a.png' })).resolves.toBeUndefined();
    expect(alert).not.toHaveBeenCalled();
    await expect(saveImage({ data: 5 as never, fileName: 'a.png' })).resolves.toBeUndefined();
    fakeHost('linux', {
      'plugin:dialog|save': answer('/tmp/x.png'),
      'plugin:fs|write_file': refuse('failed to open file at path: /tmp/x.png with error: File name too long'),
    });
    await saveImage({ data: PNG_DATA_URL, fileName: 'a.png' });
    expect(alert.mock.calls).toEqual([
      [saveFailedMessage('Unsupported data type')],
      [saveFailedMessage('failed to open file at path: /tmp/x.png with error: File name too long')],
    ]);
  });

  it('on android asks for a media scan and succeeds even when it fails', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    fakeHost('android', {
      'plugin:dialog|save': answer('/sdcard/a.png'),
      'plugin:fs|write_file': answer(null),
      scan_media_file: refuse('scan failed'),
    });
    const { onSuccess } = await save({});
    expect(calls.map((call) => call.command)).toEqual(['plugin:dialog|save', 'plugin:fs|write_file', 'scan_media_file']);
    expect(calls[2].args).toEqual({ path: '/sdcard/a.png' });
    expect(warn).toHaveBeenCalledWith('Media scan failed:', 'scan failed');
    expect(onSuccess).toHaveBeenCalledOnce();
  });
});

describe('saveImage to photos', () => {
  it('sends the bytes as numbers with name and type', async () => {
    fakeHost('ios', { save_to_photos: answer(null) });
    const { onSuccess } = await save({});
    expect(calls).toEqual([
      {
        command: 'save_to_photos',
        args: { data: PNG_BYTES, fileName: 'Vexa裁剪_1700000000000.png', mimeType: 'image/png' },
        headers: undefined,
      },
    ]);
    expect(onSuccess).toHaveBeenCalledOnce();
  });

  it.each([
    ['/tmp/a.png', 'success'],
    [null, 'Save cancelled'],
  ])('falls back to the five-extension dialog answered %j', async (path, outcome) => {
    fakeHost('ios', {
      save_to_photos: refuse('Not supported on this platform'),
      'plugin:dialog|save': answer(path),
      'plugin:fs|write_file': answer(null),
    });
    const { onSuccess, errorMessage } = await save({});
    expect((calls[1].args as { options: { filters: unknown } }).options.filters).toEqual([{ name: 'Images', extensions: FIVE }]);
    if (outcome === 'success') expect(onSuccess).toHaveBeenCalledOnce();
    else expect(errorMessage()).toBe(outcome);
  });
});

describe('saveImage without a host', () => {
  it.each([
    ['no HostOsInfo', undefined],
    ['an unknown platform', 'beos'],
    ['a name every object inherits', 'toString'],
  ])('with %s hands the data to a link download and revokes its URL only later', async (_, platform) => {
    vi.useFakeTimers();
    fakeHost(platform);
    const created: Blob[] = [];
    URL.createObjectURL = vi.fn((blob: Blob) => {
      created.push(blob);
      return 'blob:saved';
    });
    URL.revokeObjectURL = vi.fn();
    const clicks: { href: string; download: string; attached: boolean }[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicks.push({ href: this.href, download: this.download, attached: this.isConnected });
    });

    const { onSuccess } = await save({ data: new Uint8Array([1, 2]).buffer, mimeType: 'image/jpeg', fileName: 'qr.jpg' });
    expect(clicks).toEqual([{ href: 'blob:saved', download: 'qr.jpg', attached: true }]);
    expect(created[0].type).toBe('image/jpeg');
    expect([...new Uint8Array(await created[0].arrayBuffer())]).toEqual([1, 2]);
    expect(document.querySelector('a')).toBeNull();
    expect(onSuccess).toHaveBeenCalledOnce();
    expect(calls).toEqual([]);
    expect(console.log).toHaveBeenCalledWith('Platform:', platform ?? 'web');

    expect(URL.revokeObjectURL).not.toHaveBeenCalled();
    vi.advanceTimersByTime(DOWNLOAD_URL_LIFETIME_MS);
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:saved');
  });

  it('reports an unsupported data type on the download path too', async () => {
    fakeHost(undefined);
    const { errorMessage, onSuccess } = await save({ data: new Uint8Array([1]) as never });
    expect(errorMessage()).toBe('Unsupported data type');
    expect(onSuccess).not.toHaveBeenCalled();
  });

  it('getPlatform answers "web" without a host and the host\'s name with one', async () => {
    fakeHost(undefined);
    expect(await getPlatform()).toBe('web');
    fakeHost('linux');
    expect(await getPlatform()).toBe('linux');
  });
});
