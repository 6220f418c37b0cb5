// The crop rectangle shared by the cropper and the collage's crop dialog: its types, the pointer position
// of a mouse or touch event, and the way a box drawn over a scaled-down picture maps to the picture's own
// pixels. Each tool brings its own resize, move and first-placement rules.

/** The selection in CSS pixels of the picture as displayed, origin at its top-left corner. */
export interface CropBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A corner handle: "l"/"r" move the left/right edge, "t"/"b" the top/bottom edge. */
export type CropHandle = 'tl' | 'tr' | 'bl' | 'br';

export const CROP_HANDLES: readonly CropHandle[] = ['tl', 'tr', 'bl', 'br'];

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

/** One drag: the handle (none for a move), where it was pressed, and the box at the press. */
export interface CropDrag {
  handle: CropHandle | null;
  pressPoint: Point;
  boxAtPress: CropBox;
}

/** The smallest side a drag leaves the box, in displayed pixels (a smaller picture caps it). */
export const CROP_MIN_SIDE = 20;

interface TouchPoint {
  clientX: number;
  clientY: number;
}

interface TouchPointList {
  readonly length: number;
  readonly [index: number]: TouchPoint;
}

/** The parts of a mouse or touch event that give its position. */
export interface PointerLikeEvent {
  clientX?: number;
  clientY?: number;
  touches?: TouchPointList;
  changedTouches?: TouchPointList;
}

/**
 * The client position of a mouse or touch event: the first current touch, else the first changed touch
 * (a touch end has no current touches), else the mouse.
 */
export function pointerPosition(event: PointerLikeEvent): Point {
  const touch =
    event.touches && event.touches.length > 0
      ? event.touches[0]
      : event.changedTouches && event.changedTouches.length > 0
        ? event.changedTouches[0]
        : undefined;
  if (touch) return { x: touch.clientX, y: touch.clientY };
  return { x: event.clientX ?? 0, y: event.clientY ?? 0 };
}

/**
 * The same region of the picture when it is displayed at `to` instead of `from` (a window resize that
 * rescales the picture): every coordinate scales with the displayed size along its axis.
 */
export function rescaleBox(box: CropBox, from: Size, to: Size): CropBox {
  if (from.width <= 0 || from.height <= 0) return box;
  const sx = to.width / from.width;
  const sy = to.height / from.height;
  return { x: box.x * sx, y: box.y * sy, width: box.width * sx, height: box.height * sy };
}

/** The part of the picture to copy (in natural pixels) and the size of the canvas it fills. */
export interface NaturalRegion {
  sourceX: number;
  sourceY: number;
  sourceWidth: number;
  sourceHeight: number;
  /** Canvas size: the region's size with fractions dropped, at least 1 × 1. */
  width: number;
  height: number;
}

/**
 * Maps a box over a picture displayed at `displayed` to the picture's natural pixels (`natural`): the
 * scale is natural ÷ displayed along each axis; the canvas drops the fractions of the scaled size. The
 * region is first held inside the picture, so a copy never reads outside it and never has a zero size.
 * Returns null when the picture has no displayed or natural size.
 */
export function naturalRegion(box: CropBox, displayed: Size, natural: Size): NaturalRegion | null {
  if (!(displayed.width > 0 && displayed.height > 0 && natural.width > 0 && natural.height > 0)) return null;
  const sx = natural.width / displayed.width;
  const sy = natural.height / displayed.height;
  const axis = (start: number, length: number, scale: number, limit: number) => {
    const from = Math.min(Math.max(start * scale, 0), limit - 1);
    const to = Math.min(Math.max((start + length) * scale, from + 1), limit);
    return { start: from, length: to - from };
  };
  const horizontal = axis(box.x, box.width, sx, natural.width);
  const vertical = axis(box.y, box.height, sy, natural.height);
  return {
    sourceX: horizontal.start,
    sourceY: vertical.start,
    sourceWidth: horizontal.length,
    sourceHeight: vertical.length,
    width: Math.max(1, Math.floor(horizontal.length)),
    height: Math.max(1, Math.floor(vertical.length)),
  };
}
