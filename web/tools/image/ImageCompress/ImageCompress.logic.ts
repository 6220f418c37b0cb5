import { isOutputType } from '../encodeImage';
import type { ImageOutputType } from '../imageSignature';
import { extensionKeptFor, splitFileName } from '../imageNames';

// The quality slider's range, as the slider's attributes.
export const QUALITY_MIN_TEXT = '0.1';
export const QUALITY_MAX_TEXT = '1.0';
export const QUALITY_STEP_TEXT = '0.05';
export const INITIAL_QUALITY = 0.8;

// Past "GB" the list goes on, so sizes from 1024⁴ bytes on still get a unit.
const UNITS = ['B', 'KB', 'MB', 'GB', 'TB', 'PB'];

/** Rounds to `decimals` places, halves upward. */
function roundHalfUp(value: number, decimals = 0): number {
  const factor = 10 ** decimals;
  return Math.round(Number((value * factor).toPrecision(12))) / factor;
}

/** A whole number of bytes as display text: "0 B", "1023 B", "1.13 KB", "1.91 MB", base 1024. */
export function formatFileSize(bytes: number): string {
  if (bytes <= 0) return '0 B';
  let unit = 0;
  while (unit < UNITS.length - 1 && bytes >= 1024 ** (unit + 1)) unit++;
  return `${roundHalfUp(bytes / 1024 ** unit, 2)} ${UNITS[unit]}`;
}

/**
 * How the result's size compares with the file's: "-75%" when it shrank by three quarters, "-0%" for
 * the same size and "+20%" when it grew; whole percent, halves upward.
 */
export function sizeChangeLabel(fileSize: number, resultSize: number): string {
  if (fileSize <= 0) return resultSize > 0 ? '+100%' : '-0%';
  if (resultSize > fileSize) return `+${roundHalfUp((resultSize / fileSize - 1) * 100)}%`;
  return `-${roundHalfUp((1 - resultSize / fileSize) * 100)}%`;
}

/** The slider's value text: the quality in whole percent. */
export function qualityLabel(quality: number): string {
  return `${roundHalfUp(quality * 100)}%`;
}

/**
 * The format a picture of `fileType` is compressed to: PNG below full quality becomes JPEG; the file's
 * own format where the encoder writes it; any other kind (GIF, SVG, unknown) is treated like PNG.
 */
export function compressionType(fileType: string, quality: number): ImageOutputType {
  if (isOutputType(fileType) && fileType !== 'image/png') return fileType;
  return quality < 1 ? 'image/jpeg' : 'image/png';
}

/**
 * The proposed download name: the picked name up to its last ".", "_compressed." and an extension of
 * the result's format, the picked one (in its case) where it names that format.
 */
export function compressedFileName(fileName: string, resultType: ImageOutputType): string {
  return `${splitFileName(fileName).base}_compressed.${extensionKeptFor(fileName, resultType)}`;
}
