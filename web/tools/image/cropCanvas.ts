import { type CropBox, naturalRegion, type Size } from './CropBox';

/**
 * A canvas holding the part of `picture` that `box` frames while the picture is displayed at
 * `displayed`, at the picture's natural resolution; nothing is painted under it, so transparency stays.
 * Null when the picture has no size or no 2D context can be had.
 */
export function cropCanvas(picture: HTMLImageElement, box: CropBox, displayed: Size): HTMLCanvasElement | null {
  const region = naturalRegion(box, displayed, { width: picture.naturalWidth, height: picture.naturalHeight });
  if (!region) return null;
  const canvas = document.createElement('canvas');
  canvas.width = region.width;
  canvas.height = region.height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  context.drawImage(picture, region.sourceX, region.sourceY, region.sourceWidth, region.sourceHeight, 0, 0, region.width, region.height);
  return canvas;
}
