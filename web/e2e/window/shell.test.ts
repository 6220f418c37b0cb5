// The tool shell in the real program: views drawn in the window, the save bridge through the host's
// bridge, the GTK save dialog and the file write, and the fold state kept across a restart.
import { existsSync, mkdirSync, readdirSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { clickWhenReady, openFromSidebar } from '../harness/actions';
import { formatOf } from '../harness/imageFiles';
import { builtModule } from '../harness/pageSetup';
import { answerDialog, isNotBlank, launchTollen, type TollenApp, waitFor, windowScreenshot } from '../harness/tollen';

const PAGE = 'tollen://localhost/index.html';
// A 1 × 1 PNG; the file written must hold exactly these bytes.
const PNG_BASE64 =
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';

async function showPage(app: TollenApp, query: string, title: RegExp): Promise<string> {
  await app.driver.get(PAGE + query);
  return waitFor(async () => {
    const current = await app.driver.getTitle();
    return title.test(current) ? current : undefined;
  }, `a page titled ${title}`);
}

// Starts saveImage in the page without waiting for it; the outcome lands in a page global. Without
// `data` it saves the 1 × 1 PNG; `data` 'canvas JPEG' is a canvas encoded as the image tools encode theirs.
async function startSave(app: TollenApp, fileName: string, data?: 'canvas JPEG', mimeType?: string): Promise<void> {
  await app.driver.executeScript(
    `window.saveOutcome = null;
     let data = arguments[1];
     if (arguments[3] === 'canvas JPEG') {
       const canvas = document.createElement('canvas');
       canvas.width = 8;
       canvas.height = 8;
       canvas.getContext('2d').fillRect(0, 0, 4, 4);
       data = canvas.toDataURL('image/jpeg', 0.9);
     }
     import(arguments[0]).then((bridge) => bridge.saveImage({
       data,
       fileName: arguments[2],
       mimeType: arguments[4] ?? undefined,
       onSuccess: () => { window.saveOutcome = 'saved'; },
       onError: (error) => { window.saveOutcome = 'error: ' + (error && error.message ? error.message : error); },
     }));`,
    builtModule('HelperSave'),
    `data:image/png;base64,${PNG_BASE64}`,
    fileName,
    data ?? null,
    mimeType ?? null,
  );
}

// Where the web view keeps its stored data (out of the file service's reach), and where an earlier
// version kept it ($APPDATA).
const webViewData = (app: TollenApp) => join(app.dirs.state, 'app.tollen.desktop', 'webview');
const earlierWebViewData = (app: TollenApp) => join(app.dirs.data, 'app.tollen.desktop');

// The web view writes local storage to disk on its own schedule; a value counts as kept once its UTF-16
// text is in the storage database (or its write-ahead log) in the web view's data folder.
function onDisk(app: TollenApp, value: string): boolean {
  const needle = Buffer.from(value, 'utf16le');
  const folder = webViewData(app);
  if (!existsSync(folder)) return false;
  const files = (readdirSync(folder, { recursive: true }) as string[])
    .filter((file) => file.includes('localstorage'))
    .map((file) => join(folder, file));
  return files.some((file) => {
    try {
      return readFileSync(file).includes(needle);
    } catch {
      return false; // a folder, or a file replaced while we looked
    }
  });
}

const saveOutcome = (app: TollenApp) =>
  waitFor(() => app.driver.executeScript<string | null>('return window.saveOutcome'), 'the save to end');

describe('the tool shell in the real window', () => {
  let app: TollenApp;

  beforeAll(async () => {
    app = await launchTollen();
    await waitFor(async () => (await app.driver.getCurrentUrl()).startsWith('tollen://localhost/'), 'the page');
  });

  afterAll(async () => {
    await app?.stop();
  });

  it.each([
    ['the overview', '', /^Tollen - 您的全能工具箱 \| \S+$/, '工具概览'],
    ['a tool', '?tool=word-count', /^统计字符数 - Tollen \| \S+$/, '统计字符数'],
    ['the not-found page', '?tool=Word-Count', /^页面未找到 - Tollen$/, '页面未找到'],
  ])('draws %s', async (_, query, title, heading) => {
    await showPage(app, query, title);
    await waitFor(
      async () => (await app.driver.findElements(By.xpath(`//*[self::h1 or self::h2][text()='${heading}']`))).length > 0,
      `the heading ${heading}`,
    );
    const screenshot = await waitFor(async () => {
      const shot = await windowScreenshot(app);
      return isNotBlank(shot) ? shot : undefined;
    }, 'a screenshot that is not blank');
    const folder = process.env.TOLLEN_SCREENSHOT_DIR;
    if (folder) {
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, `window-${heading}.png`), Buffer.from(screenshot, 'base64'));
    }
  });

  it.each([['祝福语'], ['图片水印']])('moves the focus into %s opened from the sidebar: Tab reaches its first control', async (name) => {
    await showPage(app, '', /^Tollen - /);
    await openFromSidebar(app.driver, name);
    // The tool's area, named by the tool, has the focus.
    await waitFor(
      () => app.driver.executeScript<boolean>(
        'const area = document.activeElement; return area?.matches("main > section") && area.getAttribute("aria-label") === arguments[0];',
        name,
      ),
      `the focus in the area of ${name}`,
    );
    await app.driver.actions().sendKeys(Key.TAB).perform();
    // The first control of the tool a Tab can reach: there, enabled, drawn and in the tab order.
    await waitFor(
      () => app.driver.executeScript<boolean>(`
        const area = document.querySelector('main > section');
        const first = [...area.querySelectorAll('a[href], button, input, select, textarea, [tabindex]')].find(
          (control) => control.tabIndex >= 0 && !control.disabled && control.getClientRects().length > 0);
        return first !== undefined && document.activeElement === first;`),
      `the focus on the first control of ${name}`,
    );
  });

  it('saves a PNG data URL through the save dialog, adding the extension to a bare name', async () => {
    await showPage(app, '', /^Tollen/);
    const chosen = join(app.dirs.pictures, 'saved-by-shell-test');
    await startSave(app, 'Vexa裁剪_1700000000000.png');
    await answerDialog({ title: 'Save File', text: chosen, key: 'Return' });
    expect(await saveOutcome(app)).toBe('saved');
    expect(readFileSync(`${chosen}.png`)).toEqual(Buffer.from(PNG_BASE64, 'base64'));
  });

  it('names a bare name for the format the data holds: JPEG saved as the image tools save it gets ".jpg"', async () => {
    await showPage(app, '', /^Tollen/);
    const chosen = join(app.dirs.pictures, 'mycollage');
    await startSave(app, 'Vexa拼图_1700000000002.jpg', 'canvas JPEG', 'image/jpg');
    await answerDialog({ title: 'Save File', text: chosen, key: 'Return' });
    expect(await saveOutcome(app)).toBe('saved');
    expect(readdirSync(app.dirs.pictures).filter((file) => file.startsWith('mycollage'))).toEqual(['mycollage.jpg']);
    expect(formatOf(readFileSync(`${chosen}.jpg`))).toBe('jpeg');
  });

  it('ends with "Save cancelled" and writes nothing when the dialog is cancelled', async () => {
    await startSave(app, 'Vexa裁剪_1700000000001.png');
    await answerDialog({ title: 'Save File', key: 'Escape' });
    expect(await saveOutcome(app)).toBe('error: Save cancelled');
    expect(readdirSync(app.dirs.pictures).filter((file) => file.includes('1700000000001'))).toEqual([]);
  });

  it('finds the folded groups again after a restart, also when an earlier version stored them in $APPDATA', async () => {
    await showPage(app, '', /^Tollen/);
    await app.driver.executeScript('localStorage.clear()');
    await showPage(app, '?fresh', /^Tollen/);
    // Folding a group slides the groups below it up: each click waits for the heading to stand still.
    const sidebarHeading = (label: string) => By.xpath(`//aside//button[span[text()='${label}']]`);
    await clickWhenReady(app.driver, sidebarHeading('图片处理'), 'the sidebar heading 图片处理');
    await clickWhenReady(app.driver, sidebarHeading('实用工具'), 'the sidebar heading 实用工具');
    await clickWhenReady(app.driver, By.xpath("//main//button[h2[text()='文字工具']]"), 'the overview heading 文字工具');
    await expect
      .poll(() => app.driver.executeScript('return [localStorage.vexa_sidebar_collapsed, localStorage.vexa_dashboard_collapsed]'))
      .toEqual(['["图片处理","实用工具"]', '["文字工具"]']);
    // The engine writes local storage to disk on its own schedule; wait for it before moving the files.
    await waitFor(
      () => onDisk(app, '["图片处理","实用工具"]') && onDisk(app, '["文字工具"]'),
      'the fold lists to reach the disk',
    );

    // Put the stored data where an earlier version kept it, next to a file of the page's own there.
    const dirs = app.dirs;
    await app.stop({ keepDirs: true });
    mkdirSync(earlierWebViewData(app), { recursive: true });
    writeFileSync(join(earlierWebViewData(app), 'picture.png'), 'kept');
    for (const entry of readdirSync(webViewData(app))) {
      renameSync(join(webViewData(app), entry), join(earlierWebViewData(app), entry));
    }
    rmSync(webViewData(app), { recursive: true });
    app = await launchTollen({ dirs });
    await waitFor(async () => (await app.driver.getCurrentUrl()).startsWith('tollen://localhost/'), 'the page again');
    const stored = await waitFor(
      () =>
        app.driver.executeScript<Record<string, string> | null>(
          'return document.querySelector("aside") ? { sidebar: localStorage.getItem("vexa_sidebar_collapsed"), dashboard: localStorage.getItem("vexa_dashboard_collapsed") } : null',
        ),
      'the frame after the restart',
    );
    expect(stored).toEqual({ sidebar: '["图片处理","实用工具"]', dashboard: '["文字工具"]' });
    const foldedEntries = await app.driver.executeScript<string[]>(
      'return [...document.querySelectorAll("aside [inert] button span")].map((s) => s.textContent)',
    );
    expect(foldedEntries).toEqual(expect.arrayContaining(['图片裁剪', '随机彩票']));
    expect(foldedEntries).not.toContain('剪贴板');
    // Moved once, out of $APPDATA; the page's own file stays there.
    expect(readdirSync(earlierWebViewData(app))).toEqual(['picture.png']);
    expect(readdirSync(webViewData(app))).toContain('storage');
  });
});
