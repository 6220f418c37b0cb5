import { execFile, spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { By } from 'selenium-webdriver';
import { describe, expect, it } from 'vitest';
import { samplePng } from '../harness/imageFiles';
import { launchForSuite } from '../harness/suite';
import { waitFor, waitForWindow } from '../harness/tollen';

// Files dropped on the window are the shell's: the page's own drop handlers never see them and the page
// is never replaced by them. The shell hands the content of dropped files to the shown page through its
// own event, which the image tools take like a pick. The file comes from a stand-in file manager
// (tests/tools/drag_source.cpp), dragged with xdotool.

const run = promisify(execFile);

async function geometry(window: string): Promise<{ x: number; y: number; width: number; height: number }> {
  const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', window]);
  const value = (name: string) => Number(new RegExp(`^${name}=(\\d+)$`, 'm').exec(stdout)?.[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

// Drags `file` from a stand-in file manager to the middle of the program's window; resolves with what
// the stand-in printed once the drag has ended.
async function dragOntoWindow(file: string): Promise<string> {
  const dragSource = process.env.TOLLEN_DRAG_SOURCE;
  if (!dragSource) throw new Error('TOLLEN_DRAG_SOURCE is not set (the tollen_drag_source test program)');
  const source = spawn(dragSource, [file], { stdio: ['ignore', 'pipe', 'inherit'] });
  let output = '';
  source.stdout?.setEncoding('utf8');
  source.stdout?.on('data', (chunk: string) => {
    output += chunk;
  });
  try {
    await waitFor(() => output.includes('ready'), 'the drag source window');
    const from = await geometry(await waitForWindow('drag source'));
    const to = await geometry(await waitForWindow('Tollen'));
    const start = { x: from.x + from.width / 2, y: from.y + from.height / 2 };
    const end = { x: to.x + to.width / 2, y: to.y + to.height / 2 };
    await run('xdotool', ['mousemove', String(start.x), String(start.y), 'mousedown', '1']);
    for (let step = 1; step <= 20; step++) {
      const x = Math.round(start.x + ((end.x - start.x) * step) / 20);
      const y = Math.round(start.y + ((end.y - start.y) * step) / 20);
      // Each motion is its own X event; GTK starts the drag once the pointer has moved past its threshold.
      await run('xdotool', ['mousemove', '--sync', String(x), String(y)]);
    }
    await run('xdotool', ['mouseup', '1']);
    await waitFor(() => output.includes('finished'), 'the drag to end');
    return output;
  } finally {
    source.kill();
  }
}

// Records every drag event that reaches the page's own handlers, and every drop event of the shell.
const recordDragEvents = `
  window.__dragEvents = [];
  window.__shellDrops = [];
  for (const type of ['dragenter', 'dragover', 'drop']) {
    document.addEventListener(type, (event) => {
      event.preventDefault();
      window.__dragEvents.push(type + ':' + (event.dataTransfer ? event.dataTransfer.files.length : 0));
    }, true);
  }
  window.addEventListener('tollen-files-dropped', (event) => {
    window.__shellDrops.push(event.detail.map((file) => [file.name, file.type, atob(file.data).length]));
  });`;

describe('files dropped on the real window', () => {
  const tollen = launchForSuite();

  it('are taken by the shell without reaching the page or replacing it; only their name, type and content arrive', async () => {
    await tollen.app.driver.executeScript(recordDragEvents);
    const file = join(tollen.app.dirs.root, 'dropped.txt');
    writeFileSync(file, 'a dropped file');
    const output = await dragOntoWindow(file);

    expect(output).not.toContain('refused');
    await waitFor(async () => ((await tollen.app.driver.executeScript('return window.__shellDrops')) as unknown[]).length > 0, 'the shell\'s event');
    expect(await tollen.app.driver.executeScript('return window.__shellDrops')).toEqual([[['dropped.txt', 'text/plain', 14]]]);
    expect(await tollen.app.driver.executeScript('return window.__dragEvents')).toEqual([]);
    expect(await tollen.app.driver.getCurrentUrl()).toMatch(/^tollen:\/\/localhost\//);
    expect(await tollen.app.driver.findElement(By.css('h1')).getText()).toBe('工具概览');
  });

  it('hands a dropped picture to the shown compression tool like a pick', async () => {
    await tollen.app.driver.get('tollen://localhost/index.html?tool=img-compress');
    await waitFor(async () => (await tollen.app.driver.findElements(By.xpath("//*[normalize-space(.)='点击或拖拽上传图片']"))).length > 0, 'the empty area');
    await tollen.app.driver.executeScript(recordDragEvents);
    const file = join(tollen.app.dirs.root, 'dropped photo.png');
    writeFileSync(file, samplePng(40, 30));
    await dragOntoWindow(file);

    await waitFor(async () => (await tollen.app.driver.findElements(By.xpath("//button[normalize-space(.)='下载图片']"))).length > 0, 'the compressed result');
    const body = await tollen.app.driver.findElement(By.css('body')).getText();
    expect(body).toContain('重新上传');
    expect(body).toMatch(/-\d+%|\+\d+%/);
    expect(await tollen.app.driver.executeScript('return window.__dragEvents')).toEqual([]);
  });
});
