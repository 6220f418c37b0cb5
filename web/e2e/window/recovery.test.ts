import { execFile } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { promisify } from 'node:util';
import { describe, expect, it } from 'vitest';
import { decodePng } from '../harness/png';
import { launchForSuite } from '../harness/suite';
import { answerDialog, findWindows, waitFor, webProcessesOf } from '../harness/tollen';

// A page whose web process ends unexpectedly: the window draws it again, but a page that keeps ending is
// not reloaded for ever; the user is told in a native box instead. WebKit's WebDriver session ends with
// the web process, so after the first end the test looks at the screen and the processes only.

const run = promisify(execFile);

function threadsOf(pid: number): number {
  try {
    return Number(/^Threads:\s+(\d+)$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

// The share of the screen's pixels in the marker colour that the test paints the page with.
async function markerShare(): Promise<number> {
  const { stdout } = await run('import', ['-window', 'root', 'png24:-'], {
    encoding: 'buffer',
    maxBuffer: 64 * 1024 * 1024,
  });
  const { data, channels, width, height } = decodePng(stdout);
  let marked = 0;
  for (let i = 0; i < data.length; i += channels) {
    if (data[i] === 255 && data[i + 1] === 0 && data[i + 2] === 255) marked++;
  }
  return marked / (width * height);
}

describe('recovery from an ended web process in the real window', () => {
  const tollen = launchForSuite();

  const webProcess = () =>
    waitFor(() => {
      const found = webProcessesOf(tollen.app.pid);
      return found.length === 1 ? found[0] : undefined;
    }, 'the web process');

  // Waits for a web process other than `ended` that is up and running. WebKit aborts the program when a
  // web process dies in the first moments of its launch, before it has told the program its id; a
  // process that has started threads of its own is past that.
  const nextWebProcess = (ended: number) =>
    waitFor(() => {
      const found = webProcessesOf(tollen.app.pid).filter((pid) => pid !== ended && threadsOf(pid) >= 4);
      return found.length > 0 ? found[0] : undefined;
    }, 'a new web process');

  it('draws the page again after its web process was killed, and after repeated ends tells the user instead', async () => {
    // Paint the page so that its last frame is told apart from a page drawn anew.
    await tollen.app.driver.executeScript(
      `const cover = document.createElement('div');
       cover.style.cssText = 'position:fixed;inset:0;z-index:99999;background:rgb(255,0,255)';
       document.body.appendChild(cover);`,
    );
    await waitFor(async () => (await markerShare()) > 0.2, 'the painted page on the screen');

    const first = await webProcess();
    process.kill(first, 'SIGKILL');
    const second = await nextWebProcess(first);
    // Drawn anew: the page again, without the paint of the page that ended.
    await waitFor(async () => (await markerShare()) === 0, 'the page to be drawn again');

    process.kill(second, 'SIGKILL');
    const third = await nextWebProcess(second);

    const main = await findWindows('Tollen');
    process.kill(third, 'SIGKILL');
    await answerDialog({ title: 'Tollen', key: 'Return', exclude: main });
    // Given up: no web process draws the page again.
    expect(webProcessesOf(tollen.app.pid)).toEqual([]);
    // The session of the driver ended with the first web process: end the program directly.
    process.kill(tollen.app.pid, 'SIGTERM');
  });
});
