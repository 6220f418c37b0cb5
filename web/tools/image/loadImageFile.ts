/** Shown inside an image tool when a picked or dropped file cannot be read or decoded as a picture. */
export const IMAGE_UNREADABLE_MESSAGE = '无法读取该图片，请换一张图片试试';

/** Reads the whole of `file` as a data URL (base64 behind the file's MIME type). */
export function readFileAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      if (typeof reader.result === 'string') resolve(reader.result);
      else reject(new Error('The file was not read as a data URL'));
    };
    reader.onerror = () => reject(reader.error ?? new Error('The file could not be read'));
    reader.readAsDataURL(file);
  });
}

/** Gives `source` to a new image element and resolves with it once the picture has been decoded. */
export async function decodeImage(source: string): Promise<HTMLImageElement> {
  const image = new Image();
  await new Promise<void>((resolve, reject) => {
    image.onload = () => resolve();
    image.onerror = () => reject(new Error('The file is not a picture that can be decoded'));
    image.src = source;
  });
  if (image.naturalWidth === 0 || image.naturalHeight === 0) throw new Error('The picture has no size');
  // Decoded off the page's thread now; drawn without it, a large photo is decoded on the page's thread
  // in the middle of the draw. The engine settles its first decode once the decoder has been through
  // the picture, whether or not it could decode it whole: a file cut short (a JPEG or PNG missing its
  // end) gets a size but nothing to draw, and only a second decode says so. Without it such a file was
  // taken the first time and refused from then on, since the engine keeps the failure for its address.
  for (let attempt = 0; attempt < 2; attempt++) {
    await image.decode().catch(() => {
      throw new Error('The file is not a picture that can be decoded');
    });
  }
  return image;
}

/**
 * Whether the page's decoder takes `file` as a picture it can draw: the same judgement as
 * `loadImageFile`, so that every tool takes or refuses a file alike, without reading it as text.
 */
export async function decodesAsPicture(file: Blob): Promise<boolean> {
  const url = URL.createObjectURL(file);
  try {
    await decodeImage(url);
    return true;
  } catch {
    return false;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/**
 * Reads `file` and decodes it as a picture; resolves with the image element at its natural size and
 * rejects with an Error when the read or the decode fails.
 */
export async function loadImageFile(file: Blob): Promise<HTMLImageElement> {
  return decodeImage(await readFileAsDataUrl(file));
}
