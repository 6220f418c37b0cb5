// What the host's photo commands answer, as the unit tests of the page's side stand it in.

/** A start marker, one segment, a scan and its end: a whole JPEG as far as its structure shows. */
export const WHOLE_JPEG = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0, 4, 1, 2, 0xff, 0xda, 0, 2, 7, 7, 0xff, 0xd9]);

/** The files one after another, each after its length in four bytes, as the host packs a reply with copies. */
export function packedReply(...files: Uint8Array[]): ArrayBuffer {
  const reply = new Uint8Array(files.reduce((total, file) => total + 4 + file.length, 0));
  let at = 0;
  for (const file of files) {
    new DataView(reply.buffer).setUint32(at, file.length);
    reply.set(file, at + 4);
    at += 4 + file.length;
  }
  return reply.buffer;
}

/** A call the stand-in host took: the command and its headers. */
export type HostCall = { command: string; args?: unknown; headers?: Record<string, string> };

/** The program's window, its every command answered by `answer` (a throw is its rejection); records the calls. */
export function fakeHost(answer: () => unknown): HostCall[] {
  const calls: HostCall[] = [];
  globalThis.HostBridge = async (command, args, options) => {
    // A photo's bytes are left out.
    calls.push({ command, headers: options?.headers, ...(args instanceof Uint8Array ? {} : { args }) });
    return answer();
  };
  return calls;
}
