/**
 * Drags a file onto the program's window as a user does from a file manager: a stand-in file manager
 * (tests/tools/drag_source.cpp, named by TOLLEN_DRAG_SOURCE) shows a small window, and xdotool drags the
 * file from it to the middle of the program's window.
 */
import { execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor, waitForWindow } from './tollen';

const run = promisify(execFile);

async function geometry(window: string): Promise<{ x: number; y: number; width: number; height: number }> {
  const { stdout } = await run('xdotool', ['getwindowgeometry', '--shell', window]);
  const value = (name: string) => Number(new RegExp(`^${name}=(\\d+)$`, 'm').exec(stdout)?.[1]);
  return { x: value('X'), y: value('Y'), width: value('WIDTH'), height: value('HEIGHT') };
}

/**
 * Drags `file` onto the program's window; resolves once the drag has ended with what the stand-in
 * printed ("refused" when the window turned the drag down) and the time (Date.now()) just before the
 * button was let go, which is when the drop happens.
 */
export async function dragOntoWindow(file: string): Promise<{ output: string; releasedAt: number }> {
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
    const releasedAt = Date.now();
    await run('xdotool', ['mouseup', '1']);
    await waitFor(() => output.includes('finished'), 'the drag to end');
    return { output, releasedAt };
  } finally {
    source.kill();
  }
}
