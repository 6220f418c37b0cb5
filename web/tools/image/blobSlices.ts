// A large Blob read slice by slice. The web view hands the bytes of each Blob read to the page's thread
// in one piece, even for a read made in a worker (a 20 MB JPEG read whole held it most of a second);
// read in slices, the thread is held for one slice at a time.

/** The size of a slice. */
export const SLICE_BYTES = 1 << 20;

/**
 * The bytes of `blob`, read a slice at a time; `between` runs after each slice (the page yields its
 * thread there). With `inFlight` above 1, that many slices are asked for at once: each is still its own
 * task on the page's thread, but a worker no longer waits a turn of that thread between two slices.
 */
export async function readInSlices(blob: Blob, between?: () => Promise<void>, inFlight = 1): Promise<Uint8Array<ArrayBuffer>> {
  const bytes = new Uint8Array(blob.size);
  let next = 0;
  const reader = async () => {
    while (next < blob.size) {
      const start = next;
      next += SLICE_BYTES;
      bytes.set(new Uint8Array(await blob.slice(start, start + SLICE_BYTES).arrayBuffer()), start);
      await between?.();
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, inFlight) }, reader));
  return bytes;
}
