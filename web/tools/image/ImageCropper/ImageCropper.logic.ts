// The cropper's box rules: where the box first sits, how a corner drag resizes it and how a drag of the
// box moves it, all in displayed pixels of a picture displayed W × H; and the name of the saved file.
import { CROP_MIN_SIDE, type CropBox, type CropHandle, type NaturalRegion, type Size } from '../CropBox';

/** The side of the box placed on a picture that has just loaded. */
export const FIRST_BOX_SIDE = 200;

/** The box shown while the picture element is still loading. */
export const LOADING_BOX: CropBox = { x: 0, y: 0, width: 150, height: 150 };

/**
 * Holds a box inside the picture, in this order: a box past the left or top edge loses what sticks out
 * there; then one past the right or bottom edge is cut at that edge.
 */
export function clampToPicture(box: CropBox, displayed: Size): CropBox {
  let { x, y, width, height } = box;
  if (x < 0) {
    width += x;
    x = 0;
  }
  if (y < 0) {
    height += y;
    y = 0;
  }
  if (x + width > displayed.width) width = displayed.width - x;
  if (y + height > displayed.height) height = displayed.height - y;
  return { x, y, width, height };
}

/** The first box: 200 × 200, centred, then held inside the picture. */
export function firstCropBox(displayed: Size): CropBox {
  return clampToPicture(
    {
      x: (displayed.width - FIRST_BOX_SIDE) / 2,
      y: (displayed.height - FIRST_BOX_SIDE) / 2,
      width: FIRST_BOX_SIDE,
      height: FIRST_BOX_SIDE,
    },
    displayed,
  );
}

/**
 * A corner drag by (dx, dy) from the box at the press: the dragged edges follow the pointer while the
 * opposite edges stay, no side goes below 20 px, and the box is then held inside the picture.
 */
export function resizeCropBox(start: CropBox, handle: CropHandle, dx: number, dy: number, displayed: Size): CropBox {
  let { x, y, width, height } = start;
  if (handle.includes('l')) {
    width = Math.max(CROP_MIN_SIDE, start.width - dx);
    x = start.x + (start.width - width);
  }
  if (handle.includes('r')) width = Math.max(CROP_MIN_SIDE, start.width + dx);
  if (handle.includes('t')) {
    height = Math.max(CROP_MIN_SIDE, start.height - dy);
    y = start.y + (start.height - height);
  }
  if (handle.includes('b')) height = Math.max(CROP_MIN_SIDE, start.height + dy);
  return clampToPicture({ x, y, width, height }, displayed);
}

/** A drag of the box by (dx, dy) from the box at the press: it stops flush with an edge, its size kept. */
export function moveCropBox(start: CropBox, dx: number, dy: number, displayed: Size): CropBox {
  return {
    x: Math.max(0, Math.min(start.x + dx, displayed.width - start.width)),
    y: Math.max(0, Math.min(start.y + dy, displayed.height - start.height)),
    width: start.width,
    height: start.height,
  };
}

/**
 * `region` in whole pixels of the picture of size `natural`: its size with the fractions dropped (the
 * canvas's), its start rounded to the nearest pixel and held so that it ends inside the picture. Copied
 * 1:1, none of its pixels blended with a neighbour, so that the page and the host cut the same pixels.
 */
export function wholePixelRegion(region: NaturalRegion, natural: Size): NaturalRegion {
  const { width, height } = region;
  const sourceX = Math.max(0, Math.min(Math.round(region.sourceX), natural.width - width));
  const sourceY = Math.max(0, Math.min(Math.round(region.sourceY), natural.height - height));
  return { sourceX, sourceY, sourceWidth: width, sourceHeight: height, width, height };
}

/** The proposed name of a saved crop: "Vexa裁剪_" and the milliseconds since 1970. */
export function cropFileName(nowMs: number): string {
  return `Vexa裁剪_${nowMs}.png`;
}
