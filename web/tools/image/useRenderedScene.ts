// A small scene drawn from pictures the encoder's worker keeps decoded (the ID photo: a few hundred
// thousand pixels cut from a phone photo), drawn and encoded there after every change. The page never
// holds the picture: drawn on the page at every change, a 12-megapixel photo held its thread for a
// large part of a second, and its copy scaled to the screen would not show what is saved.
import { useEffect, useRef, useState } from 'react';
import { renderScene } from './encodeImage';
import type { ImageOutputType } from './imageSignature';
import type { Scene } from './sceneDrawing';
import { useObjectUrl } from './useObjectUrl';
import { NewestRender } from './useSceneResult';

export interface RenderedScene {
  /** The address of the newest drawing made, or null while there is none (or no scene). */
  preview: string | null;
  /** Whether the preview is drawn from the pictures given now: false from a new pick until its first drawing. */
  picturesShown: boolean;
  /**
   * The drawing of the scene of the render it is called from (or of a newer one asked for by then), once
   * it is made, for a save: never an earlier drawing shown meanwhile; null when there is none.
   */
  newest(): Promise<Blob | null>;
}

/**
 * Draws `scene` (null: nothing) from the held pictures `pictureIds` in the worker after every change and
 * encodes it as `type` at `quality`: one drawing at a time, and after it only the newest scene asked for
 * meanwhile, so that a drag never queues up drawings that are out of date before they are made.
 */
export function useRenderedScene(scene: Scene | null, pictureIds: number[] | null, type: ImageOutputType, quality: number): RenderedScene {
  const renders = useRef(new NewestRender());
  const [drawn, setDrawn] = useState<{ pictureIds: number[]; blob: Blob } | null>(null);

  useEffect(() => {
    if (!scene || !pictureIds) {
      renders.current.clear();
      // eslint-disable-next-line react-hooks/set-state-in-effect -- dropped together with the renders it came from, so that one finishing in between cannot bring it back
      setDrawn(null);
      return;
    }
    renders.current.askFor([scene, pictureIds, type, quality], () => renderScene(scene, pictureIds, type, quality));
    void renders.current.newest().then((blob) => {
      if (blob) setDrawn({ pictureIds, blob });
    });
  }, [scene, pictureIds, type, quality]);

  useEffect(() => {
    const pending = renders.current;
    return () => pending.clear();
  }, []);

  const url = useObjectUrl(drawn?.blob ?? null);
  const newest = () => {
    // Asked for here as well: the render that showed the save may not have asked for its drawing yet.
    if (scene && pictureIds) renders.current.askFor([scene, pictureIds, type, quality], () => renderScene(scene, pictureIds, type, quality));
    return renders.current.newest();
  };
  return { preview: scene ? url : null, picturesShown: scene !== null && drawn?.pictureIds === pictureIds, newest };
}
