// What an image tool tells of the files it did not take: each by its name, with why.

/** A file a tool did not take, and why, as the user is told it. */
export interface FileRefusal {
  name: string;
  reason: string;
}

/** A file whose type is not a picture's (a dropped text file, say). */
export const NOT_A_PICTURE = '不是图片';
/** A file no decoder draws: damaged, cut short, or no picture after all. */
export const PICTURE_UNREADABLE = '无法读取该图片，请换一张图片试试';
/** A picture beyond the first, given to a tool that takes one. */
export const ONE_PICTURE_AT_A_TIME = '此工具一次只处理一张图片，已取第一张';

/** One line per file, "name：reason"; several under a heading; null when there are none. */
export function refusalMessage(refusals: readonly FileRefusal[]): string | null {
  const lines = refusals.map(({ name, reason }) => `${name}：${reason}`);
  if (lines.length === 0) return null;
  return lines.length === 1 ? lines[0] : `以下文件未能打开：\n${lines.join('\n')}`;
}
