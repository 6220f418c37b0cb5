// The peers of the image benchmarks: what a user could pick instead of the program, a plain page in
// headless Chromium. The encoding benchmark's takes a picked picture, decodes it (createImageBitmap), draws
// it on a canvas (white first for a format without transparency), encodes it with Chromium's own canvas
// encoder (toBlob: JPEG, PNG, WebP) and downloads the file. Chromium's canvas writes no BMP, so for BMP the
// page has a plain writer of its own: 24 bits, rows from the bottom, as the program's BMP. A crop job draws
// only a region of the upright picture, as a cropping page does at its save button. The collage's
// (`collagePeerRun`) decodes the picked photos and draws its preview.
import { readFileSync, rmSync } from 'node:fs';
import type { BrowserContext } from 'playwright-core';
import type { PickedFile } from './windowPick';

/** What the peer makes of a picked file: the canvas encoder's type and quality, and white behind. */
export interface PeerJob {
  type: 'image/jpeg' | 'image/png' | 'image/webp' | 'image/bmp';
  quality?: number;
  white: boolean;
  /** Only this region of the upright picture, in its own pixels. */
  crop?: { x: number; y: number; width: number; height: number };
}

const PEER_ORIGIN = 'http://peer.invalid';

const PEER_PAGE = `<!doctype html>
<meta charset="utf-8">
<title>Picture converter</title>
<input type="file" id="pick" accept="image/*">
<script>
  function bmpOf({ width, height, data }) {
    const row = Math.ceil((width * 3) / 4) * 4;
    const bytes = new Uint8Array(54 + row * height);
    const view = new DataView(bytes.buffer);
    bytes[0] = 0x42;
    bytes[1] = 0x4d;
    view.setUint32(2, bytes.length, true);
    view.setUint32(10, 54, true);
    view.setUint32(14, 40, true);
    view.setInt32(18, width, true);
    view.setInt32(22, height, true);
    view.setUint16(26, 1, true);
    view.setUint16(28, 24, true);
    view.setUint32(34, row * height, true);
    for (let y = 0; y < height; y++) {
      let to = 54 + (height - 1 - y) * row;
      for (let from = y * width * 4, end = from + width * 4; from < end; from += 4) {
        bytes[to++] = data[from + 2];
        bytes[to++] = data[from + 1];
        bytes[to++] = data[from];
      }
    }
    return bytes;
  }

  document.getElementById('pick').addEventListener('change', async (event) => {
    const { type, quality, white, name, crop } = window.job;
    const bitmap = await createImageBitmap(event.target.files[0]);
    const region = crop ?? { x: 0, y: 0, width: bitmap.width, height: bitmap.height };
    const canvas = document.createElement('canvas');
    canvas.width = region.width;
    canvas.height = region.height;
    const context = canvas.getContext('2d');
    if (white) {
      context.fillStyle = '#fff';
      context.fillRect(0, 0, canvas.width, canvas.height);
    }
    context.drawImage(bitmap, region.x, region.y, region.width, region.height, 0, 0, region.width, region.height);
    bitmap.close();
    const blob = type === 'image/bmp'
      ? new Blob([bmpOf(context.getImageData(0, 0, canvas.width, canvas.height))], { type })
      : await new Promise((resolve) => canvas.toBlob(resolve, type, quality));
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
  });
</script>`;

/**
 * One run of the peer: `file` made a File in a fresh page first, then picked; resolves with the time from
 * the pick to the downloaded file complete on disk, in ms, and the file's first bytes.
 */
export async function peerRun(context: BrowserContext, file: PickedFile, job: PeerJob): Promise<{ ms: number; head: Buffer }> {
  const page = await context.newPage();
  try {
    await page.route(`${PEER_ORIGIN}/`, (route) => route.fulfill({ contentType: 'text/html', body: PEER_PAGE }));
    await page.goto(`${PEER_ORIGIN}/`);
    const extension = job.type.slice('image/'.length);
    await page.evaluate(
      ([base64, name, type, peerJob]) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const staged = window as unknown as { staged: File; job: unknown };
        staged.staged = new File([bytes], name, { type });
        staged.job = peerJob;
      },
      [file.bytes.toString('base64'), file.name, file.type, { ...job, name: `peer.${extension}` }] as const,
    );
    // As in the window, where the pick waits for the page to be quiet after the File is made: a second.
    await page.waitForTimeout(1000);
    const download = page.waitForEvent('download', { timeout: 600_000 });
    const start = Date.now();
    await page.evaluate(() => {
      const input = document.getElementById('pick') as HTMLInputElement;
      const transfer = new DataTransfer();
      transfer.items.add((window as unknown as { staged: File }).staged);
      input.files = transfer.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    });
    const saved = await (await download).path();
    const ms = Date.now() - start;
    const head = readFileSync(saved).subarray(0, 16);
    rmSync(saved, { force: true });
    return { ms, head };
  } finally {
    await page.close();
  }
}

// The peer of the collage's first preview: a plain page that takes the picked photos, decodes each
// (createImageBitmap, turned upright by its EXIF orientation as the window shows it) and draws them
// stacked, as the collage's default layout places them, into a canvas of the preview's size.
const COLLAGE_PEER_PAGE = `<!doctype html>
<meta charset="utf-8">
<title>Collage</title>
<input type="file" id="pick" accept="image/*" multiple>
<script>
  document.getElementById('pick').addEventListener('change', async (event) => {
    const { side, spacing } = window.job;
    const bitmaps = await Promise.all([...event.target.files].map((file) => createImageBitmap(file, { imageOrientation: 'from-image' })));
    const width = Math.max(...bitmaps.map((bitmap) => bitmap.width));
    const height = bitmaps.reduce((sum, bitmap) => sum + bitmap.height, 0) + spacing * (bitmaps.length - 1);
    const scale = Math.min(1, side / Math.max(width, height));
    const canvas = document.createElement('canvas');
    canvas.width = Math.max(1, Math.round(width * scale));
    canvas.height = Math.max(1, Math.round(height * scale));
    const context = canvas.getContext('2d');
    context.imageSmoothingQuality = 'high';
    context.scale(scale, scale);
    context.fillStyle = '#fff';
    context.fillRect(0, 0, width, height);
    let top = 0;
    for (const bitmap of bitmaps) {
      context.drawImage(bitmap, (width - bitmap.width) / 2, top);
      top += bitmap.height + spacing;
      bitmap.close();
    }
    document.body.append(canvas);
    // Read back, so that the drawing is done, not only queued.
    context.getImageData(0, 0, 1, 1);
    window.drawn = performance.now();
  });
</script>`;

/**
 * One run of the collage's peer: `count` copies of `file` made Files in a fresh page first, then picked
 * together; resolves with the time from the pick to the preview of `side` pixels drawn, in ms.
 */
export async function collagePeerRun(context: BrowserContext, file: PickedFile, count: number, side: number, spacing: number): Promise<number> {
  const page = await context.newPage();
  try {
    await page.route(`${PEER_ORIGIN}/`, (route) => route.fulfill({ contentType: 'text/html', body: COLLAGE_PEER_PAGE }));
    await page.goto(`${PEER_ORIGIN}/`);
    await page.evaluate(
      ([base64, name, type, copies, job]) => {
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const staged = window as unknown as { staged: File[]; job: unknown };
        staged.staged = Array.from({ length: copies }, (_, i) => new File([bytes], `${i}-${name}`, { type }));
        staged.job = job;
      },
      [file.bytes.toString('base64'), file.name, file.type, count, { side, spacing }] as const,
    );
    // As in the window, where the pick waits for the page to be quiet after the Files are made.
    await page.waitForTimeout(1000);
    const picked = await page.evaluate(() => {
      const input = document.getElementById('pick') as HTMLInputElement;
      const transfer = new DataTransfer();
      for (const staged of (window as unknown as { staged: File[] }).staged) transfer.items.add(staged);
      input.files = transfer.files;
      const start = performance.now();
      input.dispatchEvent(new Event('change', { bubbles: true }));
      return start;
    });
    await page.waitForFunction(() => (window as unknown as { drawn?: number }).drawn !== undefined, undefined, { timeout: 300_000, polling: 10 });
    const drawn = await page.evaluate(() => (window as unknown as { drawn: number }).drawn);
    return drawn - picked;
  } finally {
    await page.close();
  }
}
