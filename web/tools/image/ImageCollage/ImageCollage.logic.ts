// The collage's arithmetic: the canvas size and the place of every picture in the three layouts, the
// crop dialog's box rules and the name of the saved file.
import { CROP_MIN_SIDE, type CropBox, type CropHandle, type Size } from '../CropBox';

export type CollageLayout = 'vertical' | 'horizontal' | 'grid';

export const SPACING_MIN = 0;
export const SPACING_MAX = 50;
export const DEFAULT_SPACING = 10;

/** Columns and rows of the grid layout for `count` pictures: as square as possible, filled row by row. */
export function gridShape(count: number): { columns: number; rows: number } {
  const columns = Math.ceil(Math.sqrt(count));
  return { columns, rows: Math.ceil(count / columns) };
}

export interface CollagePlan {
  width: number;
  height: number;
  /** Top-left corner of each picture, in list order; pictures are drawn at their natural size. */
  positions: { x: number; y: number }[];
}

const largest = (values: number[]) => values.reduce((max, value) => Math.max(max, value), 0);

/**
 * Canvas size and positions for pictures of the given natural sizes joined in `layout` with `spacing`
 * pixels between neighbours. Pictures narrower (lower) than the widest (highest) are centred, possibly
 * on a half pixel; grid cells are as large as the largest picture each way.
 */
export function planCollage(sizes: readonly Size[], layout: CollageLayout, spacing: number): CollagePlan {
  const count = sizes.length;
  if (count === 0) return { width: 0, height: 0, positions: [] };
  const widths = sizes.map((size) => size.width);
  const heights = sizes.map((size) => size.height);
  const gaps = (n: number) => spacing * (n - 1);

  if (layout === 'vertical') {
    const width = largest(widths);
    let top = 0;
    const positions = sizes.map((size) => {
      const position = { x: (width - size.width) / 2, y: top };
      top += size.height + spacing;
      return position;
    });
    return { width, height: heights.reduce((sum, h) => sum + h, 0) + gaps(count), positions };
  }

  if (layout === 'horizontal') {
    const height = largest(heights);
    let left = 0;
    const positions = sizes.map((size) => {
      const position = { x: left, y: (height - size.height) / 2 };
      left += size.width + spacing;
      return position;
    });
    return { width: widths.reduce((sum, w) => sum + w, 0) + gaps(count), height, positions };
  }

  const cellWidth = largest(widths);
  const cellHeight = largest(heights);
  const { columns, rows } = gridShape(count);
  const positions = sizes.map((size, index) => {
    const column = index % columns;
    const row = Math.floor(index / columns);
    return {
      x: column * (cellWidth + spacing) + (cellWidth - size.width) / 2,
      y: row * (cellHeight + spacing) + (cellHeight - size.height) / 2,
    };
  });
  return { width: cellWidth * columns + gaps(columns), height: cellHeight * rows + gaps(rows), positions };
}

/** The box placed when the crop dialog's picture has loaded: 80 % of each side, centred. */
export function firstCollageCropBox(displayed: Size): CropBox {
  const width = 0.8 * displayed.width;
  const height = 0.8 * displayed.height;
  return { x: (displayed.width - width) / 2, y: (displayed.height - height) / 2, width, height };
}

/**
 * Holds a box inside the displayed picture with sides of at least 20 px (or the whole picture where it
 * is smaller): a side is widened to that minimum or cut to the picture, then the box is shifted in.
 */
function fitInside(box: CropBox, displayed: Size): CropBox {
  const axis = (start: number, length: number, limit: number) => {
    const size = Math.min(Math.max(length, Math.min(CROP_MIN_SIDE, limit)), limit);
    return { start: Math.min(Math.max(start, 0), limit - size), size };
  };
  const horizontal = axis(box.x, box.width, displayed.width);
  const vertical = axis(box.y, box.height, displayed.height);
  return { x: horizontal.start, y: vertical.start, width: horizontal.size, height: vertical.size };
}

/**
 * A drag in the crop dialog by (dx, dy) from the box at the press, `handle` null for a move. A left or
 * top handle moves that edge with the pointer; sides below 20 px are widened to 20 without moving the
 * box, a box past the left or top is put back at 0, and one past the right or bottom is cut there (a
 * resize) or pushed back (a move). Where these steps leave the box narrower than 20 px or partly outside
 * the picture (a left or top handle dragged close to or past the far edge, a picture displayed smaller
 * than 20 px), it is fitted inside with its minimum side, so the box always has a positive size.
 */
export function dragCollageCropBox(
  start: CropBox,
  handle: CropHandle | null,
  dx: number,
  dy: number,
  displayed: Size,
): CropBox {
  let { x, y, width, height } = start;
  if (handle === null) {
    x += dx;
    y += dy;
  } else {
    if (handle.includes('l')) {
      x += dx;
      width -= dx;
    }
    if (handle.includes('r')) width += dx;
    if (handle.includes('t')) {
      y += dy;
      height -= dy;
    }
    if (handle.includes('b')) height += dy;
  }
  width = Math.max(width, CROP_MIN_SIDE);
  height = Math.max(height, CROP_MIN_SIDE);
  x = Math.max(x, 0);
  y = Math.max(y, 0);
  if (x + width > displayed.width) {
    if (handle === null) x = displayed.width - width;
    else width = displayed.width - x;
  }
  if (y + height > displayed.height) {
    if (handle === null) y = displayed.height - height;
    else height = displayed.height - y;
  }
  return fitInside({ x, y, width, height }, displayed);
}

/** The proposed name of a saved collage: "Vexa拼图_" and the milliseconds since 1970. */
export function collageFileName(nowMs: number): string {
  return `Vexa拼图_${nowMs}.jpg`;
}
