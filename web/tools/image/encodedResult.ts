// The drawn result of the image tools that save through `saveImage`: a canvas encoded to a data URL, and
// a hook that redraws and re-encodes after every change and keeps only the newest run's result, since
// encodings finish later and may finish out of order.
import { useEffect, useRef, useState } from 'react';
import { encodeCanvas } from './encodeImage';
import { readFileAsDataUrl } from './loadImageFile';

/** Encodes `canvas` as `type` at `quality` to a data URL; null when the encoder gives no data. */
export async function canvasToDataUrl(canvas: HTMLCanvasElement, type: string, quality?: number): Promise<string | null> {
  const blob = await encodeCanvas(canvas, type, quality);
  return blob ? readFileAsDataUrl(blob).catch(() => null) : null;
}

/**
 * Runs `draw` whenever it changes (wrap it in useCallback with what it draws from) and encodes the
 * canvas it returns; the result is the data URL of the newest run that gave one. A `draw` that returns
 * null (no canvas to be had) leaves the result as it was; a `draw` of null (nothing to draw) drops it,
 * so that an earlier picture's result is never shown or saved for later ones.
 */
export function useEncodedResult(draw: (() => HTMLCanvasElement | null) | null, type: string, quality: number): string | null {
  const [result, setResult] = useState<string | null>(null);
  const newestRun = useRef(0);

  useEffect(() => {
    if (!draw) {
      newestRun.current++;
      setResult(null);
      return;
    }
    const canvas = draw();
    if (!canvas) return;
    const run = ++newestRun.current;
    void canvasToDataUrl(canvas, type, quality).then((dataUrl) => {
      if (dataUrl !== null && run === newestRun.current) setResult(dataUrl);
    });
  }, [draw, type, quality]);

  // Withdrawn in the same render as the drawing, not one render later.
  return draw ? result : null;
}
