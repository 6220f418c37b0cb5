// A large Blob read slice by slice. The web view hands the bytes of each Blob read to the page's thread
// in one piece, even for a read made in a worker (a 20 MB JPEG read whole held it most of a second);
// read in slices, the thread is held for one slice at a time.

/** The size of a slice. */
export const SLICE_BYTES = 1 << 20;

/** The bytes of `blob`, read a slice at a time; `between` runs after each slice (the page yields its thread there). */
export async function readInSlices(blob: Blob, between?: () => Promise<void>): Promise<Uint8Array<ArrayBuffer>> {
  const bytes = new Uint8Array(blob.size);
  for (let start = 0; start < blob.size; start += SLICE_BYTES) {
    bytes.set(new Uint8Array(await blob.slice(start, start + SLICE_BYTES).arrayBuffer()), start);
    await between?.();
  }
  return bytes;
}
