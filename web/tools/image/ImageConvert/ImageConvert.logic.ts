import type { ImageOutputType } from '../imageSignature';

export interface TargetFormat {
  /** The MIME type handed to the encoder. */
  value: ImageOutputType;
  /** The text shown in the list and on the download link. */
  label: string;
  /** The download's extension. */
  ext: string;
}

export const targetFormats: readonly TargetFormat[] = [
  { value: 'image/jpeg', label: 'JPG / JPEG', ext: 'jpg' },
  { value: 'image/png', label: 'PNG', ext: 'png' },
  { value: 'image/webp', label: 'WEBP', ext: 'webp' },
  { value: 'image/bmp', label: 'BMP', ext: 'bmp' },
];

export const INITIAL_TARGET: ImageOutputType = 'image/jpeg';

/** Every conversion's encoder quality; JPEG and WebP use it. */
export const CONVERT_QUALITY = 0.92;

/** The record of `value`; the first format for a value that is none of them. */
export function targetFormatOf(value: string): TargetFormat {
  return targetFormats.find((format) => format.value === value) ?? targetFormats[0];
}

/** The proposed download name: "converted_", the milliseconds since 1970, "." and the extension. */
export function convertedFileName(format: TargetFormat, now: number): string {
  return `converted_${now}.${format.ext}`;
}
