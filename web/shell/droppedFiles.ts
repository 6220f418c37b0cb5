// Files dropped on the window are taken by the shell, never by the page's own drop handlers. The shell
// reads each dropped regular file (up to its size bound) and dispatches FILES_DROPPED_EVENT on the window
// with one record per file: its name without any folder, a MIME type guessed from it and its content in
// base64. The page learns nothing else about the files, and nothing happens when no view listens.

export const FILES_DROPPED_EVENT = 'tollen-files-dropped';

interface DroppedFileRecord {
  name: string;
  type: string;
  data: string;
}

function isRecord(value: unknown): value is DroppedFileRecord {
  if (typeof value !== 'object' || value === null) return false;
  const record = value as Record<string, unknown>;
  return typeof record.name === 'string' && typeof record.type === 'string' && typeof record.data === 'string';
}

// The engine's own decoder where it has one (a drop may carry tens of megabytes); a loop otherwise.
const nativeFromBase64 = (Uint8Array as unknown as { fromBase64?: (data: string) => Uint8Array<ArrayBuffer> }).fromBase64;

function decodeBase64(data: string): Uint8Array<ArrayBuffer> {
  if (nativeFromBase64) return nativeFromBase64.call(Uint8Array, data);
  const text = atob(data);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

/** The files an event of the shell carries; records that are not well formed are left out. */
export function droppedFilesOf(event: Event): File[] {
  const detail = (event as CustomEvent<unknown>).detail;
  if (!Array.isArray(detail)) return [];
  const files: File[] = [];
  for (const record of detail) {
    if (!isRecord(record)) continue;
    try {
      files.push(new File([decodeBase64(record.data)], record.name, { type: record.type }));
    } catch {
      // Not base64: not a file of the shell's.
    }
  }
  return files;
}

/** Calls `listener` with the files of every drop from now on; returns the function that stops it. */
export function subscribeDroppedFiles(listener: (files: File[]) => void): () => void {
  const handle = (event: Event) => {
    const files = droppedFilesOf(event);
    if (files.length > 0) listener(files);
  };
  window.addEventListener(FILES_DROPPED_EVENT, handle);
  return () => window.removeEventListener(FILES_DROPPED_EVENT, handle);
}
