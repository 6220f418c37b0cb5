import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { describe, expect, it } from 'vitest';
import { dragOntoWindow } from '../harness/drag';
import { samplePng } from '../harness/imageFiles';
import { launchForSuite } from '../harness/suite';
import { waitFor } from '../harness/tollen';

// Files dropped on the window are the shell's: the page's own drop handlers never see them and the page
// is never replaced by them. The shell hands the content of dropped files to the shown page through its
// own event, which the image tools take like a pick. The file comes from a stand-in file manager
// (tests/tools/drag_source.cpp), dragged with xdotool.

// Records every drag event that reaches the page's own handlers, every drop event of the shell and every
// alert (the host's message box, which would wait for an answer).
const recordDragEvents = `
  window.__dragEvents = [];
  window.__shellDrops = [];
  window.__alerts = [];
  window.alert = (message) => { window.__alerts.push(String(message)); };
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
    const { output } = await dragOntoWindow(file);

    expect(output).not.toContain('refused');
    await waitFor(async () => ((await tollen.app.driver.executeScript('return window.__shellDrops')) as unknown[]).length > 0, 'the shell\'s event');
    expect(await tollen.app.driver.executeScript('return window.__shellDrops')).toEqual([[['dropped.txt', 'text/plain', 14]]]);
    expect(await tollen.app.driver.executeScript('return window.__dragEvents')).toEqual([]);
    expect(await tollen.app.driver.getCurrentUrl()).toMatch(/^tollen:\/\/localhost\//);
    expect(await tollen.app.driver.findElement(By.css('h1')).getText()).toBe('工具概览');
    // The overview takes no files: the user is told so, by the file's name.
    expect(await tollen.app.driver.executeScript('return window.__alerts')).toEqual(['以下文件未能打开：\ndropped.txt：当前页面不接收拖入的文件，请先打开图片工具']);
  });

  it('hands over a name that would be code if the shell wrote it into a script unquoted, as the name', async () => {
    await tollen.app.driver.executeScript(recordDragEvents);
    const name = 'a"b\\c\u2028d\')}));window.__injected=1;({x:\'.txt';
    const file = join(tollen.app.dirs.root, name);
    writeFileSync(file, 'odd');
    await dragOntoWindow(file);
    await waitFor(async () => ((await tollen.app.driver.executeScript('return window.__shellDrops')) as unknown[]).length > 0, 'the shell\'s event');
    // Each listener the earlier test put on the page records the drop once.
    const drops = (await tollen.app.driver.executeScript('return window.__shellDrops')) as unknown[];
    for (const drop of drops) expect(drop).toEqual([[name, 'text/plain', 3]]);
    expect(await tollen.app.driver.executeScript('return window.__injected ?? null')).toBeNull();
  });

  it('tells the user of a dropped file it does not take, and why', async () => {
    await tollen.app.driver.executeScript(recordDragEvents);
    const pipe = join(tollen.app.dirs.root, 'a pipe');
    execFileSync('mkfifo', [pipe]);
    await dragOntoWindow(pipe);
    const alerts = await waitFor(async () => {
      const shown = (await tollen.app.driver.executeScript('return window.__alerts')) as string[];
      return shown.length > 0 ? shown : undefined;
    }, 'the notice');
    expect(alerts).toEqual(['以下文件未能打开：\na pipe：不是普通文件']);
    expect(await tollen.app.driver.executeScript('return window.__shellDrops')).toEqual([]);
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
