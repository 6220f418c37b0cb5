import { describe, expect, it } from 'vitest';
import { openFromSidebar } from '../harness/actions';
import { launchForSuite } from '../harness/suite';
import { waitFor } from '../harness/tollen';

// Frames of another origin inside our page, put there as an attacker would, against what the host lets
// them do. One program start serves every case.

// Sends the bridge scheme a synchronous request without the key and tells the page how it ended.
const syncCallPage = `<script>
  let outcome;
  try {
    const request = new XMLHttpRequest();
    request.open('GET', 'tollen-ipc://localhost/x', false);
    request.send();
    outcome = 'answered ' + request.status;
  } catch (error) {
    outcome = error.name;
  }
  parent.postMessage(outcome, '*');
</script>`;

describe('frames of another origin inside our page, in the real window', () => {
  const program = launchForSuite();

  const noted = (text: string) => program.app.stderr().split(text).length - 1;

  async function openTool(name: string, id: string) {
    await openFromSidebar(program.app.driver, name);
    await waitFor(
      async () => (await program.app.driver.executeScript<string>('return location.search')) === `?tool=${id}`,
      `the tool ${name}`,
    );
  }

  it('a synchronous request without the key holds the page only for a moment: two tools open after it', async () => {
    const refusalsBefore = noted('refused a bridge call');
    await program.app.driver.executeScript(
      `window.__frameSaid = [];
       window.addEventListener('message', (event) => window.__frameSaid.push(String(event.data)));
       const frame = document.createElement('iframe');
       frame.src = arguments[0];
       document.body.append(frame);`,
      `data:text/html;charset=utf-8,${encodeURIComponent(syncCallPage)}`,
    );
    await waitFor(() => noted('refused a bridge call') > refusalsBefore, 'the host to refuse the request');
    await openTool('随机数生成', 'random-num');
    await openTool('密码生成', 'password-gen');
    // The request ended as a failed load, with nothing from the host in it.
    const said = await waitFor(
      () => program.app.driver.executeScript<string | undefined>('return window.__frameSaid[0]'),
      'the frame to say how its request ended',
    );
    expect(said).toBe('NetworkError');
  });
});
