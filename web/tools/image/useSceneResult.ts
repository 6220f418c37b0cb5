// The result of the watermark and the collage: their scene redrawn after every change. The pictures
// stay decoded in the encoder's worker (holdPicture); the page has copies of them the size of the
// screen, made there. A scene of up to about a million pixels whose pictures' copies are the pictures
// themselves is drawn at full size and encoded on the page's thread, and that encoding is both the
// preview and what is saved. Any other scene (a phone photo has twelve million pixels) is previewed at
// about the size of the screen from the copies, at once, and drawn at full size in the worker when a save
// asks for it. Drawn ahead, whenever the settings rested, each finished drawing stopped the page's thread:
// the web view stores a Blob's bytes by way of the page's thread, even a Blob the worker's canvas makes
// (0.17 s for the 19 MB JPEG of a collage of nine), which a key pressed then waited for.
//
// A save holds the scene, pictures and quality shown when it was pressed, drawn at full size: it waits
// for that drawing, never taking the preview on screen, which may still be an earlier scene's while the
// newest one is drawn (a photo just added to the collage, a key just typed).
import { useEffect, useMemo, useRef, useState } from 'react';
import { PICTURE_NOT_MADE, reportSaveFailure, saveImage } from '../../shell/HelperSave';
import { encodeCanvas, type HeldPicture, renderSceneBytes } from './encodeImage';
import { drawScene, type Scene, sceneSize } from './sceneDrawing';
import { useObjectUrl } from './useObjectUrl';

/** A picture of a scene: held in the worker, with its copy for the page's preview. */
export type ScenePicture = Pick<HeldPicture, 'pictureId' | 'size'> & { copy: CanvasImageSource & { width: number; height: number } };

export interface SceneResult {
  /**
   * What the preview shows (a JPEG's object address), or null while there is none; an earlier scene's
   * until the newest one's is drawn.
   */
  preview: string | null;
  /**
   * Whether the preview is drawn from the pictures given now: false from a change of pictures (a new pick,
   * a photo added) until their first drawing is shown, while the preview is still of the earlier ones.
   */
  picturesShown: boolean;
  /** A save waits for the full-size drawing of the settings it was pressed with. */
  saving: boolean;
  /**
   * The full-size drawing of the current settings could not be made for a save (a scene larger than the
   * web view's canvases can be, for one), so nothing was saved.
   */
  failed: boolean;
  /**
   * Saves the full-size JPEG of the scene, pictures and quality of the render it is called from through
   * `saveImage` under `fileName`, once that is drawn; nothing while there is no preview or a save waits.
   */
  save(fileName: string): Promise<void>;
}

/** The largest scene drawn whole on the page's thread, in pixels. */
const PAGE_DRAWN_PIXELS = 1 << 20;
/** The longer side of the preview of a larger scene, and of the copies it is drawn from, in CSS pixels. */
export const PREVIEW_SIDE = 1024;

const screenPixels = (side: number) => Math.round(side * Math.min(2, Math.max(1, globalThis.devicePixelRatio || 1)));

/** A canvas of `width` × `height` whose drawing coordinates are the scene's own, scaled to fit. */
function sceneCanvas(scene: Scene, width: number, height: number): { canvas: HTMLCanvasElement; context: CanvasRenderingContext2D } | null {
  const size = sceneSize(scene);
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  if (width !== size.width || height !== size.height) context.scale(width / size.width, height / size.height);
  return { canvas, context };
}

/**
 * The render of the newest settings, run only when its result is wanted: asking replaces what was
 * asked for before, and `newest` runs the newest render (after the one under way, if any) and keeps its
 * result, unless it failed, until the next ask.
 */
export class NewestRender<T = Blob> {
  private version = 0;
  /** The version of the newest render asked for; behind `version` once cleared. */
  private asked = 0;
  /** What the newest render was asked for with `askFor`. */
  private askedFor: readonly unknown[] | null = null;
  private next: (() => Promise<T | null>) | null = null;
  private running = false;
  private done: { version: number; blob: T } | null = null;
  private waiters: { version: number; resolve: (blob: T | null) => void }[] = [];

  ask(render: () => Promise<T | null>): void {
    this.asked = ++this.version;
    this.askedFor = null;
    this.next = render;
    this.done = null;
  }

  /**
   * `ask(render)` for the drawing of `inputs` (the scene and what it is drawn from, compared item by item),
   * unless the newest render asked for is already theirs: both the view's effect and a save ask, so a
   * save pressed before the effect of the render it saw has run still gets that render's drawing.
   */
  askFor(inputs: readonly unknown[], render: () => Promise<T | null>): void {
    const asked = this.askedFor;
    if (asked && this.asked === this.version && asked.length === inputs.length && asked.every((item, i) => item === inputs[i])) return;
    this.ask(render);
    this.askedFor = inputs;
  }

  /** Drops everything: what runs delivers to no one, and waiting saves get null. */
  clear(): void {
    this.askedFor = null;
    this.version++;
    this.next = null;
    this.done = null;
    this.settle(Infinity, null);
  }

  /** The result of the newest render asked for by now (or of a later one), once it is done. */
  newest(): Promise<T | null> {
    if (this.asked !== this.version) return Promise.resolve(null);
    if (this.done && this.done.version >= this.asked) return Promise.resolve(this.done.blob);
    const waiting = new Promise<T | null>((resolve) => this.waiters.push({ version: this.asked, resolve }));
    if (!this.running) void this.pump();
    return waiting;
  }

  private settle(upTo: number, blob: T | null): void {
    const ready = this.waiters.filter((waiter) => waiter.version <= upTo);
    this.waiters = this.waiters.filter((waiter) => waiter.version > upTo);
    for (const waiter of ready) waiter.resolve(blob);
  }

  private async pump(): Promise<void> {
    this.running = true;
    // Only while a save waits: a render asked for during another one runs after it only if wanted.
    while (this.next && this.waiters.length > 0) {
      const render = this.next;
      const version = this.version;
      this.next = null;
      const blob = await render().catch(() => null);
      // Cleared meanwhile, with nothing asked for since: this render's result goes nowhere.
      if (this.asked !== this.version) continue;
      if (blob) this.done = { version, blob };
      // A failed render is tried again at the next save, unless a newer one was asked for.
      else if (version === this.version) this.next = render;
      this.settle(version, blob);
    }
    this.running = false;
  }
}

/** Whether every picture's copy is the picture itself, at its full size. */
const copiesWhole = (pictures: readonly ScenePicture[]) =>
  pictures.every(({ copy, size }) => copy.width === size.width && copy.height === size.height);

/** Whether the full-size drawing of `scene` is made in the worker rather than on the page. */
const drawnInWorkerFor = (scene: Scene, pictures: readonly ScenePicture[]) => {
  const { width, height } = sceneSize(scene);
  return width * height > PAGE_DRAWN_PIXELS || !copiesWhole(pictures);
};

/** The render of the full-size JPEG of `scene` from `pictures` at `quality`, where `drawnInWorkerFor` says. */
const fullSize =
  (scene: Scene, pictures: readonly ScenePicture[], quality: number) =>
  (): Promise<ArrayBuffer | Blob | null> => {
    if (drawnInWorkerFor(scene, pictures)) return renderSceneBytes(scene, pictures.map((picture) => picture.pictureId), 'image/jpeg', quality);
    const size = sceneSize(scene);
    const drawn = sceneCanvas(scene, size.width, size.height);
    if (!drawn) return Promise.resolve(null);
    drawScene(drawn.context, scene, pictures.map((picture) => picture.copy));
    return encodeCanvas(drawn.canvas, 'image/jpeg', quality);
  };

/**
 * Draws `scene` (null: nothing to draw) from `pictures` after every change and encodes it as JPEG at
 * `quality`. Only the newest change's result is kept, since encodings finish later and may finish out
 * of order; a scene of null drops the result, so that an earlier one is never shown or saved.
 */
export function useSceneResult(scene: Scene | null, pictures: ScenePicture[], quality: number): SceneResult {
  const [preview, setPreview] = useState<{ blob: Blob; pictures: ScenePicture[] } | null>(null);
  const newestPreview = useRef(0);
  const renders = useRef(new NewestRender<ArrayBuffer | Blob>());

  const size = useMemo(() => scene && sceneSize(scene), [scene]);
  const drawnInWorker = scene !== null && drawnInWorkerFor(scene, pictures);

  useEffect(() => {
    const pending = renders.current;
    return () => pending.clear();
  }, []);

  useEffect(() => {
    const run = ++newestPreview.current;
    if (!scene || !size) {
      renders.current.clear();
      // eslint-disable-next-line react-hooks/set-state-in-effect -- dropped together with the run number and the renders it came from, so that one finishing in between cannot bring it back
      setPreview(null);
      return;
    }
    const show = (blob: Blob | null) => {
      if (blob && run === newestPreview.current) setPreview({ blob, pictures });
    };
    const copies = pictures.map((picture) => picture.copy);
    if (!drawnInWorker) {
      // The full-size drawing is the preview: a save takes the same encoding.
      const drawn = sceneCanvas(scene, size.width, size.height);
      if (!drawn) return;
      drawScene(drawn.context, scene, copies);
      const encoded = encodeCanvas(drawn.canvas, 'image/jpeg', quality);
      renders.current.askFor([scene, pictures, quality], () => encoded);
      void encoded.then(show);
      return;
    }
    const scale = Math.min(1, screenPixels(PREVIEW_SIDE) / Math.max(size.width, size.height));
    const drawn = sceneCanvas(scene, Math.max(1, Math.round(size.width * scale)), Math.max(1, Math.round(size.height * scale)));
    if (!drawn) return;
    drawn.context.imageSmoothingQuality = 'high';
    drawScene(drawn.context, scene, copies);
    void encodeCanvas(drawn.canvas, 'image/jpeg', quality).then(show);
    renders.current.askFor([scene, pictures, quality], fullSize(scene, pictures, quality));
  }, [scene, size, pictures, quality, drawnInWorker]);

  const [saving, setSaving] = useState(false);
  const [failedScene, setFailedScene] = useState<Scene | null>(null);
  const current = scene ? (preview?.blob ?? null) : null;
  const url = useObjectUrl(current);
  const save = async (fileName: string) => {
    if (!current || saving || !scene) return;
    // The save dialog opens at once; the full-size drawing of the scene shown at the press (seconds for a
    // collage of phone photos) is made meanwhile and written once made. The preview is never taken: it
    // may still be an earlier scene's.
    setSaving(true);
    renders.current.askFor([scene, pictures, quality], fullSize(scene, pictures, quality));
    const data = renders.current.newest();
    void data.then((made) => {
      setSaving(false);
      // Null also when the scene went meanwhile; the failure is shown only while its scene is.
      setFailedScene(made ? null : scene);
    });
    // A drawing that could not be made is told by the tool's own notice.
    void saveImage({ data, fileName, mimeType: 'image/jpg', onError: (error) => (error instanceof Error && error.message === PICTURE_NOT_MADE ? undefined : reportSaveFailure(error)) });
  };
  return {
    preview: current ? url : null,
    picturesShown: current !== null && preview?.pictures === pictures,
    saving,
    failed: scene !== null && failedScene === scene,
    save,
  };
}
