import type { ImageOutputType } from './imageSignature';

// The extensions under which a file of each format is recognised; the first is the one proposed.
const EXTENSIONS: Record<ImageOutputType, readonly string[]> = {
  'image/jpeg': ['jpg', 'jpeg', 'jpe', 'jfif'],
  'image/png': ['png'],
  'image/webp': ['webp'],
  'image/bmp': ['bmp', 'dib'],
};

/** The extension proposed for a file of `type`, without a dot. */
export function extensionFor(type: ImageOutputType): string {
  return EXTENSIONS[type][0];
}

/** A file name split at its last "."; a name without one (or only a leading one) has no extension. */
export function splitFileName(name: string): { base: string; extension: string } {
  const dot = name.lastIndexOf('.');
  if (dot <= 0) return { base: name, extension: '' };
  return { base: name.slice(0, dot), extension: name.slice(dot + 1) };
}

/**
 * `name`'s own extension, in its case, when it is one of `type`'s; otherwise the extension proposed for
 * `type`, so that a file is never named for a format it does not hold.
 */
export function extensionKeptFor(name: string, type: ImageOutputType): string {
  const { extension } = splitFileName(name);
  return EXTENSIONS[type].includes(extension.toLowerCase()) ? extension : extensionFor(type);
}
