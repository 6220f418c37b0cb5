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

type HostBridgeCall = NonNullable<typeof globalThis.HostBridge>;

/**
 * `bridge` behind the host's side of a photo sent in pieces (`hostSendPhoto`): the pieces of each photo
 * are joined as the host joins them (in order, each where the last ended, within the total the first
 * said), and a photo command naming a whole sent photo by its header "photo-id" reaches `bridge` as a
 * photo sent in one call did, the photo's bytes its arguments and without that header; the photo is taken.
 * A piece out of order or a command naming no whole photo is rejected as the host rejects it.
 */
export function joiningPhotoPieces(bridge: HostBridgeCall): HostBridgeCall {
  const sent = new Map<string, { total: number; pieces: Uint8Array[]; received: number }>();
  return async (command, args, options) => {
    const { 'photo-id': id, 'photo-offset': offset, 'photo-total': total, ...headers } = options?.headers ?? {};
    if (command === 'photo_piece') {
      const piece = args as Uint8Array;
      const photo = sent.get(id) ?? { total: Number(total), pieces: [], received: 0 };
      if (Number(offset) !== photo.received || Number(total) !== photo.total || photo.received + piece.length > photo.total) {
        sent.delete(id);
        throw `photo_piece: a piece out of order`;
      }
      photo.pieces.push(piece.slice());
      photo.received += piece.length;
      sent.set(id, photo);
      return null;
    }
    if (id === undefined) return bridge(command, args, options);
    const photo = sent.get(id);
    sent.delete(id);
    if (!photo || photo.received !== photo.total) throw `${command}: no whole photo sent under that id`;
    const bytes = new Uint8Array(photo.total);
    photo.pieces.reduce((at, piece) => (bytes.set(piece, at), at + piece.length), 0);
    return bridge(command, bytes, { headers });
  };
}

/** A call the stand-in host took: the command and its headers. */
export type HostCall = { command: string; args?: unknown; headers?: Record<string, string> };

/** The program's window, its every command answered by `answer` (a throw is its rejection); records the calls (photos sent in pieces as `joiningPhotoPieces`). */
export function fakeHost(answer: () => unknown): HostCall[] {
  const calls: HostCall[] = [];
  globalThis.HostBridge = joiningPhotoPieces(async (command, args, options) => {
    // A photo's bytes are left out.
    calls.push({ command, headers: options?.headers, ...(args instanceof Uint8Array ? {} : { args }) });
    return answer();
  });
  return calls;
}
