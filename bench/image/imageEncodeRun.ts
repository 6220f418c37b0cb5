// The measurement that runs inside the page, the same in the real window and in headless Chromium: a
// picture is picked in a shown image tool and the time until the tool shows its result is taken, while
// a heartbeat of back-to-back message tasks records the longest gap on the page's thread (no task of the
// page can run longer than that gap). Written as one function source so both drivers can send it.

/**
 * What is measured: compressing at 80 % (a JPEG picked: JPEG out), compressing at 100 % (a PNG picked:
 * PNG out; timed from the slider's change), converting to one of the four formats (timed from the press
 * of the convert button), and Chromium's own canvas WebP encoder ('native-webp', Chromium only: read,
 * decode, draw and the canvas's WebP at 0.92, the same steps without the page's encoder).
 */
export type EncodeRunKind = 'compress-jpeg' | 'compress-png' | 'convert-jpeg' | 'convert-png' | 'convert-webp' | 'convert-bmp' | 'native-webp';

export const TOOL_OF_RUN: Record<EncodeRunKind, string> = {
  'compress-jpeg': 'img-compress',
  'compress-png': 'img-compress',
  'convert-jpeg': 'img-convert',
  'convert-png': 'img-convert',
  'convert-webp': 'img-convert',
  'convert-bmp': 'img-convert',
  'native-webp': 'img-convert',
};

export interface EncodeRunResult {
  /** The start (pick, slider change or press) to the result on screen, in ms. */
  ms: number;
  /** The longest gap between heartbeat tasks meanwhile, in ms. */
  longestTaskMs: number;
}

/**
 * The page-side routine as the body of an async function with the arguments (kind, the file's content
 * in base64, its name, its MIME type); resolves with an `EncodeRunResult`.
 */
export const encodeRunSource = `
'use strict';
const [kind, base64, name, type] = arguments;
const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
const file = new File([bytes], name, { type });
const textShown = (text) => [...document.querySelectorAll('button, div')].some((e) => e.textContent.trim() === text);
const whenShown = (text) => new Promise((resolve) => {
  if (textShown(text)) return resolve(performance.now());
  const observer = new MutationObserver(() => {
    if (textShown(text)) { observer.disconnect(); resolve(performance.now()); }
  });
  observer.observe(document.body, { childList: true, subtree: true, characterData: true });
});
const setValue = (element, prototype, value) => {
  Object.getOwnPropertyDescriptor(prototype, 'value').set.call(element, value);
  element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
};
const pick = () => {
  const input = document.querySelector('[data-testid="image-picker-input"]');
  const transfer = new DataTransfer();
  transfer.items.add(file);
  input.files = transfer.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
};
let longest = 0;
let last = performance.now();
let beating = true;
const channel = new MessageChannel();
channel.port1.onmessage = () => {
  const now = performance.now();
  longest = Math.max(longest, now - last);
  last = now;
  if (beating) channel.port2.postMessage(0);
};
const settle = () => new Promise((resolve) => setTimeout(resolve, 50));
// Starts the heartbeat: gaps count from here.
const beat = () => {
  last = performance.now();
  channel.port2.postMessage(0);
  return last;
};
let start;
let end;
if (kind === 'compress-jpeg') {
  start = beat();
  const shown = whenShown('下载图片');
  pick();
  end = await shown;
} else if (kind === 'compress-png') {
  pick();
  await whenShown('下载图片');
  await settle();
  start = beat();
  setValue(document.getElementById('compress-quality'), HTMLInputElement.prototype, '1');
  await whenShown('处理中...');
  end = await whenShown('下载图片');
} else if (kind.startsWith('convert-')) {
  pick();
  const target = { 'convert-jpeg': 'image/jpeg', 'convert-png': 'image/png', 'convert-webp': 'image/webp', 'convert-bmp': 'image/bmp' }[kind];
  setValue(document.getElementById('convert-target'), HTMLSelectElement.prototype, target);
  await settle();
  const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '开始转换');
  start = beat();
  const shown = whenShown('转换成功！');
  button.click();
  end = await shown;
} else {
  start = beat();
  const url = await new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = reject;
    reader.readAsDataURL(file);
  });
  const image = new Image();
  await new Promise((resolve, reject) => { image.onload = resolve; image.onerror = reject; image.src = url; });
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  canvas.getContext('2d').drawImage(image, 0, 0);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, 'image/webp', 0.92));
  if (!blob || blob.type !== 'image/webp') throw new Error('no WebP from the canvas');
  end = performance.now();
}
beating = false;
await settle();
return { ms: end - start, longestTaskMs: longest };
`;

/** `encodeRunSource` as a WebDriver asynchronous script: the same arguments, the callback last. */
export const encodeRunAsyncScript = `const done = arguments[arguments.length - 1];
  (async function () { ${encodeRunSource} }).apply(null, Array.from(arguments).slice(0, 4))
    .then(done, (error) => done({ error: String(error) }));`;
