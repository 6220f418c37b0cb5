import { type ChildProcess, execFile, spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchTollen, type TollenApp, waitFor, waitForPage, waitForWindow } from '../harness/tollen';

// Files dropped on the window are the shell's: the page never sees them and is never replaced by them.
// The file comes from a stand-in file manager (tests/tools/drag_source.cpp), dragged with xdotool.

const run = promisify(execFile);

async function geometry(window: string): Promise<{ x: number; y: number; width: number; height: number }> {
  const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', window]);
  const value = (name: string) => Number(new RegExp(`^${name}=(\\d+)$`, 'm').exec(stdout)?.[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

describe('files dropped on the real window', () => {
  let app: TollenApp;
  let source: ChildProcess | undefined;
  let sourceOutput = '';

  beforeAll(async () => {
    const dragSource = process.env.TOLLEN_DRAG_SOURCE;
    if (!dragSource) throw new Error('TOLLEN_DRAG_SOURCE is not set (the tollen_drag_source test program)');
    app = await launchTollen();
    await waitForPage(app.driver);
    const file = join(app.dirs.root, 'dropped.txt');
    writeFileSync(file, 'a dropped file');
    source = spawn(dragSource, [file], { stdio: ['ignore', 'pipe', 'inherit'] });
    source.stdout?.setEncoding('utf8');
    source.stdout?.on('data', (chunk: string) => {
      sourceOutput += chunk;
    });
    await waitFor(() => sourceOutput.includes('ready'), 'the drag source window');
  });

  afterAll(async () => {
    source?.kill();
    await app?.stop();
  });

  it('are taken by the shell without reaching the page or replacing it', async () => {
    await app.driver.executeScript(`
      window.__dragEvents = [];
      for (const type of ['dragenter', 'dragover', 'drop']) {
        document.addEventListener(type, (event) => {
          event.preventDefault();
          window.__dragEvents.push(type + ':' + (event.dataTransfer ? event.dataTransfer.files.length : 0));
        }, true);
      }`);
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
    await waitFor(() => sourceOutput.includes('finished'), 'the drag to end');

    expect(sourceOutput).not.toContain('refused');
    expect(await app.driver.executeScript('return window.__dragEvents')).toEqual([]);
    expect(await app.driver.getCurrentUrl()).toMatch(/^tollen:\/\/localhost\//);
  });
});
