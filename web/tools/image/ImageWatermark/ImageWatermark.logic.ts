// The watermark's arithmetic: its settings and their starting values for a picture, the colour, where a
// single text goes, the grid of the rotated tile pattern, and the name of the saved file.

export type WatermarkPositionId = 'tl' | 'tm' | 'tr' | 'ml' | 'mm' | 'mr' | 'bl' | 'bm' | 'br';
export type WatermarkPosition = WatermarkPositionId | 'tile';

export interface WatermarkSettings {
  text: string;
  fontSize: number;
  color: string;
  opacity: number;
  position: WatermarkPosition;
  rotation: number;
  gap: number;
}

export const DEFAULT_WATERMARK_SETTINGS: WatermarkSettings = {
  text: 'Tollen',
  fontSize: 24,
  color: '#cccccc',
  opacity: 0.8,
  position: 'br',
  rotation: -30,
  gap: 150,
};

/** The nine position buttons, row by row of a 3 × 3 grid. */
export const watermarkPositions: readonly { id: WatermarkPositionId; label: string }[] = [
  { id: 'tl', label: '↖' },
  { id: 'tm', label: '↑' },
  { id: 'tr', label: '↗' },
  { id: 'ml', label: '←' },
  { id: 'mm', label: '•' },
  { id: 'mr', label: '→' },
  { id: 'bl', label: '↙' },
  { id: 'bm', label: '↓' },
  { id: 'br', label: '↘' },
];

export const watermarkSwatches: readonly string[] = ['#ffffff', '#cccccc', '#000000', '#ef4444', '#3b82f6', '#22c55e'];

/** Font size and gap for a newly loaded picture `width` pixels wide (not held to the sliders' ranges). */
export function sizesForPicture(width: number): { fontSize: number; gap: number } {
  return { fontSize: Math.max(20, Math.round(width / 25)), gap: Math.round(width / 5) };
}

/** The text colour as red, green, blue: "#" (optional) and six hexadecimal digits, otherwise white. */
export function parseWatermarkColor(color: string): { r: number; g: number; b: number } {
  const match = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(color);
  if (!match) return { r: 255, g: 255, b: 255 };
  return { r: parseInt(match[1], 16), g: parseInt(match[2], 16), b: parseInt(match[3], 16) };
}

/** The canvas fill style of the text: its colour with alpha = opacity. */
export function watermarkFillStyle(color: string, opacity: number): string {
  const { r, g, b } = parseWatermarkColor(color);
  return `rgba(${r}, ${g}, ${b}, ${opacity})`;
}

/** The canvas font of the text: bold, `fontSize` pixels, in `families`. */
export function watermarkFont(fontSize: number, families: string): string {
  return `bold ${fontSize}px ${families}`;
}

export interface TextMetricsInput {
  /** Picture width and height. */
  width: number;
  height: number;
  /** Measured text width. */
  textWidth: number;
  fontSize: number;
}

/**
 * Where a single text starts (its left end) and its alphabetic baseline, for one of the nine positions;
 * the margin is half the font size and the text height is the font size.
 */
export function textPlacement(position: WatermarkPositionId, input: TextMetricsInput): { x: number; y: number } {
  const { width, height, textWidth, fontSize } = input;
  const margin = fontSize * 0.5;
  const column = position[1] === 'l' ? 'left' : position[1] === 'r' ? 'right' : 'middle';
  const row = position[0];
  const x = column === 'left' ? margin : column === 'right' ? width - textWidth - margin : (width - textWidth) / 2;
  const y = row === 't' ? margin + fontSize : row === 'b' ? height - margin : (height + fontSize) / 2;
  return { x, y };
}

/**
 * Start points (left end, baseline) of the texts of the tile pattern, in the coordinates after turning
 * the canvas about the picture's centre. Rows run from −D while below 1.5 × D (D the picture's
 * diagonal) every fontSize + gap; in a row the texts run the same span every textWidth + gap, odd rows
 * shifted by half a step (rightward for rows above 0, leftward below). A text without width and no gap
 * would give a step of 0: such a text shows nothing, so the pattern is then empty instead of endless.
 */
export function tilePoints(input: TextMetricsInput & { gap: number }): { x: number; y: number }[] {
  const { width, height, textWidth, fontSize, gap } = input;
  const diagonal = Math.sqrt(width * width + height * height);
  const columnStep = textWidth + gap;
  const rowStep = fontSize + gap;
  if (!(columnStep > 0 && rowStep > 0 && Number.isFinite(diagonal))) return [];
  const points: { x: number; y: number }[] = [];
  for (let y = -diagonal; y < 1.5 * diagonal; y += rowStep) {
    const row = Math.floor(y / rowStep);
    const shift = row % 2 === 1 ? columnStep / 2 : row % 2 === -1 ? -columnStep / 2 : 0;
    for (let x = -diagonal; x < 1.5 * diagonal; x += columnStep) points.push({ x: x + shift, y });
  }
  return points;
}

/**
 * The turn of the tile pattern: about the picture's centre by `degrees` (positive turns clockwise on
 * screen), as the canvas takes it: translate(centerX, centerY), rotate(radians), translate back.
 */
export function tileRotation(width: number, height: number, degrees: number): { centerX: number; centerY: number; radians: number } {
  return { centerX: width / 2, centerY: height / 2, radians: (degrees * Math.PI) / 180 };
}

/** The proposed name of a saved watermarked picture: "Vexa水印-" and the milliseconds since 1970. */
export function watermarkFileName(nowMs: number): string {
  return `Vexa水印-${nowMs}.jpg`;
}
