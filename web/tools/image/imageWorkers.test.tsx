import { render } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SLICE_BYTES } from './blobSlices';
import { encodeFile, holdPicture, holdPictureShownAs, PictureRefusedError, PictureUnreadableError, releasePicture, renderScene, stopWorkers, useImageWorkers } from './encodeImage';
import type { Scene } from './sceneDrawing';

const pageDecoder = vi.hoisted(() => ({ decodesAsPicture: vi.fn() }));
vi.mock('./loadImageFile', () => pageDecoder);

/** What the page posted to a worker: the request and what was moved with it. */
interface Posted {
  message: { id: number; kind: string; pictureId?: number; file?: unknown; blankToo?: boolean };
  transfer: unknown[];
  answered?: boolean;
}

/** A worker that answers only when the test says so, recording what it was sent and whether it was ended. */
class StandInWorker {
  static started: StandInWorker[] = [];
  posted: Posted[] = [];
  terminated = false;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: ((event: { message: string; preventDefault(): void }) => void) | null = null;
  constructor() {
    StandInWorker.started.push(this);
  }
  postMessage(message: Posted['message'], transfer: unknown[] = []) {
    this.posted.push({ message, transfer });
  }
  terminate() {
    this.terminated = true;
  }
  /** The requests of `kind` it was sent. */
  sent(kind: string): Posted[] {
    return this.posted.filter(({ message }) => message.kind === kind);
  }
  answer(request: Posted, reply: object) {
    this.onmessage?.({ data: { id: request.message.id, ...reply } });
  }
  fail(message: string) {
    this.onerror?.({ message, preventDefault: () => undefined });
  }
}

/** A decoded picture as a worker moves it: it only needs to be closed. */
const bitmap = (name: string) => ({ name, close: vi.fn() });

/** The workers that were sent a decode, ended or not, and the one that was sent the pictures to hold (the scene worker). */
const decoders = () => StandInWorker.started.filter((worker) => worker.sent('decode').length > 0);
/** Answers the newest decode posted. */
const answerNewest = (reply: object) => {
  const [worker, request] = decoders()
    .flatMap((each) => each.sent('decode').map((posted) => [each, posted] as const))
    .reduce((newest, next) => (next[1].message.id > newest[1].message.id ? next : newest));
  request.answered = true;
  worker.answer(request, reply);
};
const sceneWorker = () => {
  const found = StandInWorker.started.filter((worker) => !worker.terminated && worker.sent('decode').length === 0);
  expect(found).toHaveLength(1);
  return found[0];
};

/** Answers every decode not answered yet with a picture of its own, the first `count` of them when given. */
function decodeAll(count = Infinity): Map<Posted, ReturnType<typeof bitmap>> {
  const answered = new Map<Posted, ReturnType<typeof bitmap>>();
  for (const worker of decoders()) {
    for (const request of worker.sent('decode')) {
      if (answered.size >= count || request.answered) continue;
      const picture = bitmap(`picture ${request.message.id}`);
      request.answered = true;
      answered.set(request, picture);
      worker.answer(request, { bytes: new ArrayBuffer(0), size: { width: 40, height: 30 }, picture, copy: bitmap('copy'), preview: new ArrayBuffer(4) });
    }
  }
  return answered;
}

/** The first bytes of a PNG, as a worker's encoding of one starts. */
const PNG_BYTES = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0, 0, 0, 0, 0]).buffer;

/** A picture held from a preview, its preview's decode answered. */
async function heldFromPreview(photo: Blob, preview: Blob) {
  const held = holdPictureShownAs(photo, { width: 3000, height: 4000 }, preview);
  const before = decoders().flatMap((worker) => worker.sent('decode')).length;
  await decodesPosted(before + 1);
  answerNewest({ bytes: new ArrayBuffer(0), size: { width: 768, height: 1024 }, picture: bitmap('copy') });
  return held;
}

function Tool() {
  useImageWorkers();
  return null;
}

/** Waits until `count` decodes are posted in all. */
const decodesPosted = (count: number) => vi.waitFor(() => expect(decoders().flatMap((worker) => worker.sent('decode'))).toHaveLength(count));

describe('the workers of the image tools', () => {
  beforeEach(() => {
    StandInWorker.started = [];
    vi.stubGlobal('Worker', StandInWorker);
    vi.stubGlobal('navigator', { ...navigator, hardwareConcurrency: 8 });
    pageDecoder.decodesAsPicture.mockReset();
  });
  afterEach(() => {
    stopWorkers();
    vi.unstubAllGlobals();
  });

  it('end when the last tool using them closes, the decoding ones too, failing what waited, and start afresh for the next', async () => {
    const first = render(<Tool />);
    const second = render(<Tool />);
    const held = [holdPicture(new Blob(['a picture']), 100), holdPicture(new Blob(['another']), 100)];
    await decodesPosted(2);
    const started = [...StandInWorker.started];
    // The scene worker and a decoding worker for each picture.
    expect(started).toHaveLength(3);
    first.unmount();
    // Another tool still uses them.
    expect(started.some((worker) => worker.terminated)).toBe(false);
    second.unmount();
    expect(started.every((worker) => worker.terminated)).toBe(true);
    for (const picture of held) await expect(picture).rejects.toThrow();

    render(<Tool />);
    void holdPicture(new Blob(['a third']), 100).catch(() => undefined);
    // The two decodes posted before, and this one.
    await decodesPosted(3);
    // The new workers are given nothing the closed tools held.
    const restarted = StandInWorker.started.slice(started.length);
    expect(restarted.flatMap((worker) => worker.posted.map(({ message }) => message.kind)).sort()).toEqual(['decode']);
  });

  it.each([
    { cores: 8, decoding: 4 },
    { cores: 4, decoding: 2 },
    { cores: 1, decoding: 1 },
    { cores: undefined, decoding: 1 },
  ])('decode nine pictures in $decoding workers side by side on $cores cores and move each to the scene worker', async ({ cores, decoding }) => {
    vi.stubGlobal('navigator', { ...navigator, hardwareConcurrency: cores });
    const held = Array.from({ length: 9 }, (_, index) => holdPicture(new Blob([`picture ${index}`]), 100, 50));
    await decodesPosted(9);
    const pool = decoders();
    expect(pool).toHaveLength(decoding);
    // Spread evenly: no worker has two more to decode than another.
    const loads = pool.map((worker) => worker.sent('decode').length);
    expect(Math.max(...loads) - Math.min(...loads)).toBeLessThanOrEqual(1);
    const scenes = sceneWorker();
    expect(scenes.posted).toEqual([]);

    const pictures = decodeAll();
    const resolved = await Promise.all(held);
    expect(resolved.map(({ size }) => size)).toEqual(Array(9).fill({ width: 40, height: 30 }));
    // Each decoded picture is moved, not copied, to the scene worker, under the number the page was given.
    const holds = scenes.sent('hold');
    const byNumber = (a = 0, b = 0) => a - b;
    expect(holds.map(({ message }) => message.pictureId).sort(byNumber)).toEqual(resolved.map(({ pictureId }) => pictureId).sort(byNumber));
    expect(new Set(holds.map(({ message }) => message.file))).toEqual(new Set(pictures.values()));
    for (const { message, transfer } of holds) expect(transfer).toEqual([message.file]);
    expect([...pictures.values()].some((picture) => picture.close.mock.calls.length > 0)).toBe(false);
  });

  it('end a decoding worker once it has nothing left to decode, and start another for the next picture', async () => {
    vi.stubGlobal('navigator', { ...navigator, hardwareConcurrency: 4 });
    const held = Array.from({ length: 3 }, (_, index) => holdPicture(new Blob([`picture ${index}`]), 100));
    await decodesPosted(3);
    const pool = decoders();
    // Two workers on four cores: one decodes two pictures, the other one.
    expect(pool.map((worker) => worker.sent('decode').length).sort()).toEqual([1, 2]);
    const [busier, other] = pool[0].sent('decode').length === 2 ? pool : [pool[1], pool[0]];
    const answer = (worker: StandInWorker, request: Posted) => {
      request.answered = true;
      worker.answer(request, { bytes: new ArrayBuffer(0), size: { width: 40, height: 30 }, picture: bitmap('picture'), copy: bitmap('copy') });
    };
    answer(busier, busier.sent('decode')[0]);
    expect([busier.terminated, other.terminated]).toEqual([false, false]);
    // A failed decode leaves its worker with nothing to do as well.
    other.answer(other.sent('decode')[0], { error: 'no picture', unreadable: true });
    expect([busier.terminated, other.terminated]).toEqual([false, true]);
    answer(busier, busier.sent('decode')[1]);
    expect(busier.terminated).toBe(true);
    const [first, failed, third] = await Promise.allSettled(held);
    expect([first.status, failed.status, third.status]).toEqual(['fulfilled', 'rejected', 'fulfilled']);
    // The scene worker keeps the pictures it was given.
    const scenes = sceneWorker();
    await vi.waitFor(() => expect(scenes.sent('hold')).toHaveLength(2));

    void holdPicture(new Blob(['a fourth']), 100).catch(() => undefined);
    await decodesPosted(4);
    const [fresh] = decoders().filter((worker) => !pool.includes(worker));
    expect(fresh.sent('decode')).toHaveLength(1);
    expect(fresh.terminated).toBe(false);
  });

  it('give a scene worker started after a failure every held picture again, and one decoded meanwhile once', async () => {
    const [kept, released, late] = [holdPicture(new Blob(['kept']), 100), holdPicture(new Blob(['released']), 100), holdPicture(new Blob(['late']), 100)];
    await decodesPosted(3);
    decodeAll(2);
    const [keptId, releasedId] = [(await kept).pictureId, (await released).pictureId];
    releasePicture(releasedId);
    sceneWorker().fail('out of memory');
    // The next scene starts a new scene worker, which is given the held picture's file to decode itself.
    const scene = renderScene({ kind: 'collage', sizes: [{ width: 40, height: 30 }], layout: 'vertical', spacing: 0 }, [keptId], 'image/png', 1);
    const restarted = sceneWorker();
    expect(restarted.posted.map(({ message }) => [message.kind, message.pictureId, message.file])).toEqual([
      ['hold', keptId, expect.any(Blob)],
      ['render', undefined, undefined],
    ]);
    // The picture still being decoded then was not held yet: it is moved there once decoded.
    const [picture] = decodeAll().values();
    const lateId = (await late).pictureId;
    expect(restarted.sent('hold').map(({ message }) => [message.pictureId, message.file])).toEqual([
      [keptId, expect.any(Blob)],
      [lateId, picture],
    ]);
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    restarted.answer(restarted.sent('render')[0], { error: 'no' });
    expect(await scene).toBeNull();
    logged.mockRestore();
  });

  // A photo the host has made small already: only that is decoded for the copy and the thumbnail, and the
  // photo is decoded whole only for a scene drawn at full size, so that a save draws the whole photo.
  it('decode only the preview of a photo held from one, and the photo itself whole once a scene needs it', async () => {
    const photo = new File(['the whole photo'], 'phone.jpg', { type: 'image/jpeg' });
    const preview = new Blob(['the preview'], { type: 'image/jpeg' });
    const held = holdPictureShownAs(photo, { width: 3000, height: 4000 }, preview, 64);
    await decodesPosted(1);
    const [request] = decoders()[0].sent('decode');
    expect(request.message).toMatchObject({ file: preview, shownSide: 64 });
    expect(request.message).not.toHaveProperty('copySide');
    const copy = bitmap('decoded preview');
    answerNewest({ bytes: new ArrayBuffer(0), size: { width: 768, height: 1024 }, picture: copy, preview: new ArrayBuffer(4) });
    const { pictureId, size, copy: given, shown } = await held;
    expect([size, given, shown?.size]).toEqual([{ width: 3000, height: 4000 }, copy, 4]);
    expect(sceneWorker().posted).toEqual([]);

    // Two scenes at once: the photo is decoded whole once, moved to the scene worker, then both are drawn.
    const scene: Scene = { kind: 'collage', sizes: [size], layout: 'vertical', spacing: 0 };
    const drawings = [renderScene(scene, [pictureId], 'image/png', 1), renderScene(scene, [pictureId], 'image/png', 1)];
    await decodesPosted(2);
    expect(decoders().flatMap((worker) => worker.sent('decode')).at(-1)!.message).toMatchObject({ file: photo, blankToo: true });
    const whole = bitmap('whole photo');
    answerNewest({ bytes: new ArrayBuffer(0), size, picture: whole });
    await vi.waitFor(() => expect(sceneWorker().sent('render')).toHaveLength(2));
    expect(sceneWorker().posted.map(({ message }) => [message.kind, message.pictureId, message.file])).toEqual([
      ['hold', pictureId, whole],
      ['render', undefined, undefined],
      ['render', undefined, undefined],
    ]);
    for (const render of sceneWorker().sent('render')) sceneWorker().answer(render, { bytes: PNG_BYTES });
    expect(await Promise.all(drawings)).toEqual([expect.any(Blob), expect.any(Blob)]);
    await decodesPosted(2);

    // Let go of while decoded whole: the picture is closed and given to no one.
    const other = await heldFromPreview(photo, preview);
    const late = renderScene(scene, [other.pictureId], 'image/png', 1);
    await decodesPosted(4);
    releasePicture(other.pictureId);
    const dropped = bitmap('dropped photo');
    answerNewest({ bytes: new ArrayBuffer(0), size, picture: dropped });
    await vi.waitFor(() => expect(dropped.close).toHaveBeenCalled());
    expect(sceneWorker().sent('hold')).toHaveLength(1);
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    sceneWorker().answer(sceneWorker().sent('render').at(-1)!, { error: 'Picture is not held' });
    expect(await late).toBeNull();
    logged.mockRestore();
  });

  it('give no worker a picture refused, let go while decoded, or without its copy, closing what was decoded', async () => {
    // Refused at once by the decoding worker: a file cut short.
    const cut = holdPicture(new Blob(['cut']), 100);
    await decodesPosted(1);
    answerNewest({ error: 'cut short', unreadable: true, refused: true });
    await expect(cut).rejects.toBeInstanceOf(PictureRefusedError);

    // Decoded to nothing: the page's decoder judges; refused there, it is not decoded again.
    pageDecoder.decodesAsPicture.mockResolvedValueOnce(false);
    const blank = holdPicture(new Blob(['blank']), 100);
    await decodesPosted(2);
    answerNewest({ bytes: new ArrayBuffer(0), size: { width: 4, height: 4 }, blank: true });
    await expect(blank).rejects.toBeInstanceOf(PictureRefusedError);
    expect(pageDecoder.decodesAsPicture).toHaveBeenCalledTimes(1);

    // Taken by the page's decoder: decoded again to be held all the same.
    pageDecoder.decodesAsPicture.mockResolvedValueOnce(true);
    const transparent = holdPicture(new Blob(['transparent']), 100);
    await decodesPosted(3);
    answerNewest({ bytes: new ArrayBuffer(0), size: { width: 4, height: 4 }, blank: true });
    await decodesPosted(4);
    expect(decoders().flatMap((worker) => worker.sent('decode')).filter(({ message }) => message.blankToo)).toHaveLength(1);

    // Without the copy asked for.
    const uncopied = holdPicture(new Blob(['uncopied']), 100);
    await decodesPosted(5);
    const picture = bitmap('picture');
    answerNewest({ bytes: new ArrayBuffer(0), size: { width: 4, height: 4 }, picture });
    await expect(uncopied).rejects.toBeInstanceOf(PictureUnreadableError);
    expect(picture.close).toHaveBeenCalled();

    // The workers stopped while the page's decoder judged: the second decode's picture goes to no one.
    let judged: (taken: boolean) => void = () => undefined;
    pageDecoder.decodesAsPicture.mockReturnValueOnce(new Promise((resolve) => (judged = resolve)));
    const stopped = holdPicture(new Blob(['stopped']), 100);
    await decodesPosted(6);
    answerNewest({ bytes: new ArrayBuffer(0), size: { width: 4, height: 4 }, blank: true });
    await vi.waitFor(() => expect(pageDecoder.decodesAsPicture).toHaveBeenCalledTimes(3));
    const startedBefore = StandInWorker.started.length;
    const failures = [expect(stopped).rejects.toThrow(), expect(transparent).rejects.toThrow()];
    stopWorkers();
    judged(true);
    await Promise.all(failures);
    expect(StandInWorker.started).toHaveLength(startedBefore);

    expect(StandInWorker.started.flatMap((worker) => worker.sent('hold'))).toEqual([]);
  });

  // A phone photo read on the page, into a buffer and a copy of it for the worker, held the page's thread
  // for a large allocation and a large copy: the page only looks at the first bytes of a JPEG or PNG and
  // posts the file itself, which the worker reads. Another large file is posted as a Blob of slices.
  describe('are given a picked file', () => {
    afterEach(() => vi.restoreAllMocks());

    const head = { png: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], jpeg: [0xff, 0xd8, 0xff, 0xe0], gif: [0x47, 0x49, 0x46, 0x38, 0x39, 0x61] };
    const fileOf = (start: number[], size: number, type: string) => {
      const bytes = new Uint8Array(size);
      bytes.set(start);
      bytes[size - 1] = 7;
      return new File([bytes], 'photo', { type });
    };

    /** The request of `kind` that `post` sends, and the sizes of the Blob reads made on the page meanwhile. */
    async function pageReads(post: () => void, kind: string): Promise<{ posted: Posted['message']; reads: number[] }> {
      const reads: number[] = [];
      const read = Blob.prototype.arrayBuffer;
      vi.spyOn(Blob.prototype, 'arrayBuffer').mockImplementation(function (this: Blob) {
        reads.push(this.size);
        return read.call(this);
      });
      render(<Tool />);
      post();
      const sent = () => StandInWorker.started.flatMap((worker) => worker.sent(kind));
      await vi.waitFor(() => expect(sent()).toHaveLength(1));
      return { posted: sent()[0].message, reads };
    }

    const hold = (file: File) => void holdPicture(file, 100).catch(() => undefined);
    const encode = (file: File) => void encodeFile(file, 'image/jpeg', 0.8);
    it.each([
      ['a PNG', 'held', fileOf(head.png, 3 * SLICE_BYTES + 5, 'image/png'), hold, 'decode'],
      ['a PNG', 'encoded', fileOf(head.png, 3 * SLICE_BYTES + 5, 'image/png'), encode, 'file'],
      ['a JPEG', 'held', fileOf(head.jpeg, 3 * SLICE_BYTES + 5, 'image/jpeg'), hold, 'decode'],
      ['a small GIF', 'encoded', fileOf(head.gif, 2 * SLICE_BYTES, 'image/gif'), encode, 'file'],
    ])('as it is, %s to be %s, its first bytes alone read here', async (_, __, file, post, kind) => {
      const { posted, reads } = await pageReads(() => post(file), kind);
      expect(posted.file).toBe(file);
      expect(reads).toEqual([16]);
    });

    it('a large GIF as a Blob of slices with its bytes', async () => {
      const file = fileOf(head.gif, 2 * SLICE_BYTES + 1, 'image/gif');
      const { posted, reads } = await pageReads(() => hold(file), 'decode');
      expect(posted.file).not.toBe(file);
      expect(reads).toEqual([16, SLICE_BYTES, SLICE_BYTES, 1]);
      const given = Buffer.from(await (posted.file as Blob).arrayBuffer());
      expect(given.equals(Buffer.from(await file.arrayBuffer()))).toBe(true);
    });
  });
});
