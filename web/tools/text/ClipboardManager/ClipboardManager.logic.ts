import { isBlank } from '../characterClasses';
import { twoDigits } from '../../common/twoDigits';

export const LOAD_ERROR_LOG = 'Failed to load history';
export const CLEAR_ALL_QUESTION = '确定要清空所有记录吗？此操作不可恢复。';
export const READ_FAILURE_MESSAGE = '无法读取剪贴板，请检查浏览器权限或手动粘贴。';
/** Said beside the buttons when a read finds no text (an empty clipboard, or a picture only). */
export const EMPTY_READ_MESSAGE = '剪贴板中没有文本，输入框未改变。';

/** One saved text; `id` and `timestamp` are both its making time in whole ms since 1970. */
export interface ClipboardRecord {
  id: number;
  text: string;
  timestamp: number;
}

/** Makes a record with its members in the stored order: id, text, timestamp. */
export function makeClipboardRecord(text: string, now: number): ClipboardRecord {
  return { id: now, text, timestamp: now };
}

/**
 * True for a value shaped like a record this tool writes. A stored list may hold anything another
 * program put there; only such records are shown, so a stray value can never break the view.
 */
export function isClipboardRecord(value: unknown): value is ClipboardRecord {
  if (typeof value !== 'object' || value === null) return false;
  const { id, text, timestamp } = value as Record<string, unknown>;
  return Number.isFinite(id) && typeof text === 'string' && Number.isFinite(timestamp);
}

/** A field text can be saved unless it is blank; U+200B and the like are not whitespace. */
export function canSave(fieldText: string): boolean {
  return !isBlank(fieldText);
}

/** Only the newest record is compared, code unit for code unit; older equal texts are saved again. */
export function repeatsNewest(records: readonly ClipboardRecord[], text: string): boolean {
  return records.length > 0 && records[0].text === text;
}

/** A clipboard read that gave at least one character replaces the field; an empty one changes nothing. */
export function fieldTextAfterRead(current: string, clipboardText: string): string {
  return clipboardText.length > 0 ? clipboardText : current;
}

/** "MM/DD HH:mm" in the machine's local time zone, 24-hour clock, no year and no seconds. */
export function formatTimeLabel(timestamp: number): string {
  const date = new Date(timestamp);
  return `${twoDigits(date.getMonth() + 1)}/${twoDigits(date.getDate())} ${twoDigits(date.getHours())}:${twoDigits(date.getMinutes())}`;
}
