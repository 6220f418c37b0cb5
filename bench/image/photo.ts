import type { BrowserContext } from 'playwright-core';

/**
 * A photo-like picture of `width` × `height` (smooth colour fields with fine grain), a JPEG at 0.92 or a
 * PNG, made in the given browser's canvas; the same bytes then go to every browser measured.
 */
export async function makePhoto(context: BrowserContext, width: number, height: number, type = 'image/jpeg'): Promise<Buffer> {
  const page = await context.newPage();
  try {
    const base64 = await page.evaluate(
      async ([w, h, format]) => {
        const canvas = new OffscreenCanvas(w, h);
        const context = canvas.getContext('2d');
        if (!context) throw new Error('no context');
        const image = context.createImageData(w, h);
        let seed = 12345;
        const grain = () => {
          seed = (seed * 1103515245 + 12345) & 0x7fffffff;
          return (seed % 17) - 8;
        };
        for (let y = 0; y < h; y++) {
          for (let x = 0; x < w; x++) {
            const at = (y * w + x) * 4;
            image.data[at] = 128 + 100 * Math.sin(x / 300) * Math.cos(y / 500) + grain();
            image.data[at + 1] = 120 + 90 * Math.sin((x + y) / 400) + grain();
            image.data[at + 2] = 110 + 80 * Math.cos(x / 700 - y / 350) + grain();
            image.data[at + 3] = 255;
          }
        }
        context.putImageData(image, 0, 0);
        const blob = await canvas.convertToBlob({ type: format, quality: 0.92 });
        const bytes = new Uint8Array(await blob.arrayBuffer());
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        return btoa(text);
      },
      [width, height, type] as const,
    );
    return Buffer.from(base64, 'base64');
  } finally {
    await page.close();
  }
}

/**
 * `jpeg` with an EXIF segment after its start marker that gives the orientation `orientation` (1 to 8;
 * 6: turned a quarter clockwise to be upright), as phone cameras write it.
 */
export function withOrientation(jpeg: Buffer, orientation: number): Buffer {
  // TIFF header (little-endian), one IFD entry: tag 0x0112, type SHORT, count 1, the value; no next IFD.
  const tiff = Buffer.from([0x49, 0x49, 0x2a, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, orientation, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00]);
  const payload = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const segment = Buffer.alloc(4);
  segment.writeUInt16BE(0xffe1, 0);
  segment.writeUInt16BE(payload.length + 2, 2);
  return Buffer.concat([jpeg.subarray(0, 2), segment, payload, jpeg.subarray(2)]);
}
