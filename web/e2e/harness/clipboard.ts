/**
 * The X clipboard of the test's display, through xclip: what another program offers there, and what the
 * program copied.
 *
 *   const owner = await ownClipboard('text');   // offered until owner is ended
 *   await waitFor(async () => (await readClipboard()) === 'copied', 'the copy');
 *   await endClipboardOwner(owner);
 */
import { type ChildProcess, execFile, spawn } from 'node:child_process';
import { promisify } from 'node:util';
import { waitFor } from './tollen';

const run = promisify(execFile);

// xclip offers one target only; the web view's clipboard read asks for the text/plain MIME target and
// reads a clipboard that offers only UTF8_STRING as empty, so the text is offered as UTF-8 text/plain.
const CLIPBOARD_TARGET = ['-selection', 'clipboard', '-t', 'text/plain;charset=utf-8'];

/** The text on the X clipboard as UTF-8 text/plain; empty when the clipboard holds none. */
export async function readClipboard(): Promise<string> {
  try {
    // Room for the megabytes of text that the text tools' measurements paste.
    return (await run('xclip', [...CLIPBOARD_TARGET, '-o'], { maxBuffer: 64 << 20 })).stdout;
  } catch {
    return ''; // no owner, or no text target
  }
}

/**
 * Owns the X clipboard with `text` through xclip, kept in the foreground (-quiet) so that it serves
 * every request until it is ended; resolves once the clipboard hands the text out.
 */
export async function ownClipboard(text: string): Promise<ChildProcess> {
  const owner = spawn('xclip', [...CLIPBOARD_TARGET, '-quiet'], { stdio: ['pipe', 'ignore', 'ignore'] });
  owner.stdin?.end(text);
  await waitFor(async () => (await readClipboard()) === text, 'the X clipboard to hold the text', 10_000);
  return owner;
}

/** Ends an owner that ownClipboard started, if it still runs, and waits until it has gone. */
export async function endClipboardOwner(owner: ChildProcess | undefined): Promise<void> {
  if (!owner || owner.exitCode !== null || owner.signalCode !== null) return;
  const ended = new Promise((resolve) => owner.once('exit', resolve));
  owner.kill('SIGTERM');
  await ended;
}
