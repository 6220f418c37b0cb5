// The jobs of the encoding benchmark and the part of a run in the real window that happens inside the
// page: the staged file is picked in the shown tool (the converter's target chosen first), the conversion
// started as soon as the tool lets it, and the download pressed as soon as the result shows. The file on
// disk is waited for outside the page.
import type { PeerJob } from './chromiumPeer';
import { PICK } from './windowPick';

/** What is measured: a photo compressed at the compressor's 80 % or converted to one of four formats. */
export interface EncodeJob {
  name: string;
  tool: 'img-compress' | 'img-convert';
  /** The converter's target format. */
  target?: PeerJob['type'];
  /** The same job in the peer page. */
  peer: PeerJob;
}

const CONVERT_QUALITY = 0.92;

/** The jobs for a photo of `type`: compressed (a PNG becomes a JPEG at 80 %), then converted to each format. */
export function jobsFor(type: 'image/jpeg' | 'image/png'): EncodeJob[] {
  const converted = (target: PeerJob['type'], quality?: number): EncodeJob => ({
    name: `convert to ${target.slice('image/'.length).toUpperCase()}`,
    tool: 'img-convert',
    target,
    peer: { type: target, quality, white: target === 'image/jpeg' || target === 'image/bmp' },
  });
  return [
    { name: 'compress at 80 %', tool: 'img-compress', peer: { type: 'image/jpeg', quality: 0.8, white: type === 'image/png' } },
    converted('image/jpeg', CONVERT_QUALITY),
    converted('image/png'),
    converted('image/webp', CONVERT_QUALITY),
    converted('image/bmp'),
  ];
}

/**
 * The page-side routine as a WebDriver asynchronous script with the arguments (the converter's target
 * or null, the callback): picks `window.__benchFiles`, starts the conversion, presses the download and
 * calls back with null, or with the error's text.
 */
export const WINDOW_RUN = `
const [target, done] = arguments;
const whenFound = (find) => new Promise((resolve) => {
  const found = find();
  if (found) return resolve(found);
  const observer = new MutationObserver(() => {
    const found = find();
    if (found) { observer.disconnect(); resolve(found); }
  });
  observer.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });
});
const labelled = (selector, test) => [...document.querySelectorAll(selector)].find((e) => test(e.textContent.trim()));
(async () => {
  if (target) {
    const select = document.getElementById('convert-target');
    Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(select, target);
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }
  ${PICK}
  if (target) {
    const start = await whenFound(() => {
      const button = labelled('button', (text) => text === '开始转换');
      return button && !button.disabled ? button : null;
    });
    start.click();
  }
  const save = await whenFound(() =>
    target ? labelled('button, a[download]', (text) => text.startsWith('下载 ')) : labelled('button', (text) => text === '下载图片'),
  );
  save.click();
  done(null);
})().catch((error) => done(String(error)));
`;
