// Files dropped on the window are taken by the shell, never by the page's own drop handlers. The shell
// reads each dropped regular file (up to its size bound) and dispatches FILES_DROPPED_EVENT on the window
// with one record per file: its name without any folder, a MIME type guessed from it and its content in
// base64. The page learns nothing else about the files, and nothing happens when no view listens. The
// files it does not take it names in FILES_REFUSED_EVENT, which the page tells the user of.

export const FILES_DROPPED_EVENT = 'tollen-files-dropped';

/** The shell's event that names dropped files it did not take: {limit: bytes, files: [{name, reason}]}. */
export const FILES_REFUSED_EVENT = 'tollen-files-refused';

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

/** How many views take dropped files now: with none, a drop is told as not taken. */
let takers = 0;

/** Calls `listener` with the files of every drop from now on; returns the function that stops it. */
export function subscribeDroppedFiles(listener: (files: File[]) => void): () => void {
  const handle = (event: Event) => {
    const files = droppedFilesOf(event);
    if (files.length > 0) listener(files);
  };
  takers++;
  window.addEventListener(FILES_DROPPED_EVENT, handle);
  return () => {
    takers--;
    window.removeEventListener(FILES_DROPPED_EVENT, handle);
  };
}

/** Why the shell did not take a file, as the user is told it; `limit` is the drop's byte limit. */
function refusalReason(reason: unknown, limit: number): string {
  switch (reason) {
    case 'too-large':
      return `本次拖入的文件合计超过 ${Math.floor(limit / (1024 * 1024))} MB`;
    case 'folder':
      return '文件夹不能拖入';
    case 'not-a-file':
      return '不是普通文件';
    case 'unreadable':
      return '文件无法读取';
    case 'changed':
      return '读取时文件发生了变化';
    case 'not-local':
      return '不是本机上的文件';
    default:
      return '未能读取';
  }
}

/** Why a dropped file is not taken when no shown view takes dropped files. */
const NO_TAKER = '当前页面不接收拖入的文件，请先打开图片工具';

// Characters that would change the notice's layout rather than show as themselves: C0 and C1 controls,
// DEL, the line and paragraph separators and the marks that turn the direction of text around them.
const LAYOUT_CHARACTERS = /[\p{Cc}\p{Zl}\p{Zp}\p{Bidi_Control}]/gu;
const NAMED_ESCAPES: Record<string, string> = { '\n': '\\n', '\r': '\\r', '\t': '\\t' };

/** `name` with each such character as a visible escape ("\n", "\u2028"), so a name keeps to its line. */
function visibleName(name: string): string {
  return name.replace(
    LAYOUT_CHARACTERS,
    (character) => NAMED_ESCAPES[character] ?? `\\u${character.charCodeAt(0).toString(16).padStart(4, '0')}`,
  );
}

/** What the user is told of the files a drop's refusal names; null when it names none. */
export function refusedFilesMessage(detail: unknown): string | null {
  if (typeof detail !== 'object' || detail === null) return null;
  const { limit, files } = detail as { limit?: unknown; files?: unknown };
  if (!Array.isArray(files)) return null;
  const lines: string[] = [];
  for (const file of files as unknown[]) {
    if (typeof file !== 'object' || file === null) continue;
    const { name, reason } = file as { name?: unknown; reason?: unknown };
    if (typeof name !== 'string') continue;
    lines.push(`${visibleName(name)}：${reason === 'no-taker' ? NO_TAKER : refusalReason(reason, typeof limit === 'number' ? limit : 0)}`);
  }
  return lines.length === 0 ? null : `以下文件未能打开：\n${lines.join('\n')}`;
}

/**
 * From now on, tells the user through the page's alert (the host's message box) of every dropped file the
 * shell did not take, whichever tool is shown, and of the files of a drop that no shown view takes (the
 * overview, a text tool). A view that takes drops tells of the files it leaves itself. Returns the
 * function that stops it.
 */
export function reportRefusedFiles(): () => void {
  const report = (event: Event) => {
    const message = refusedFilesMessage((event as CustomEvent<unknown>).detail);
    if (message !== null) window.alert(message);
  };
  const reportUntaken = (event: Event) => {
    if (takers > 0) return;
    const files = droppedFilesOf(event).map(({ name }) => ({ name, reason: 'no-taker' }));
    const message = refusedFilesMessage({ files });
    if (message !== null) window.alert(message);
  };
  window.addEventListener(FILES_REFUSED_EVENT, report);
  window.addEventListener(FILES_DROPPED_EVENT, reportUntaken);
  return () => {
    window.removeEventListener(FILES_REFUSED_EVENT, report);
    window.removeEventListener(FILES_DROPPED_EVENT, reportUntaken);
  };
}
