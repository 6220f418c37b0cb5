import type { Key, ReactElement, ReactNode } from 'react';
import type { HistoryRecord } from '../../shell/LocalHistory';
import { Trash2 } from '../../shell/icons/shared/trash-2';
import { CopyButton } from './CopyButton';

export interface HistoryListProps<T extends HistoryRecord> {
  /** The records to show, newest first (`history.records`, or the part of it the view can draw). */
  records: readonly T[];
  /** Draws one entry's content; `actions` (its copy and delete buttons) goes wherever the entry wants it. */
  renderEntry: (record: T, actions: ReactElement) => ReactNode;
  /** The entry whose copy button shows its copied state: `copiedKey` of `useListCopyFeedback`. */
  copiedId: number | null;
  /** Called when an entry's copy button is pressed, usually `copy(textOf(record), record.id)`. */
  onCopy: (record: T) => void;
  /** Called when an entry's delete button is pressed: `history.remove`, which does not ask. */
  onDelete: (id: number) => void;
  /** The React key of an entry; by default its id (ids are unique once `keepUniqueRecords` prepared them). */
  entryKey?: (record: T, index: number) => Key;
  /** Classes of each entry's `li`. */
  entryClassName: string;
  /** Classes of the row that holds an entry's two buttons. */
  actionsClassName: string;
  /** Classes of the copy button, and while its copied state lasts. */
  copyClassName: string;
  copiedClassName: string;
  /** Classes of the delete button. */
  deleteClassName: string;
  /** What stands in place of the list while it is empty: an icon, sized by the caller, above a line of text. */
  emptyIcon: ReactNode;
  emptyText: string;
  /** Classes of the empty state's box. */
  emptyClassName: string;
}

/**
 * A stored history list: a `ul` with one entry per record, each with a copy button (title "复制") and a
 * delete button (title "删除"), or an empty state while there is no record. The view supplies what an
 * entry shows and the look; the list of records and the copied state stay in the view.
 */
export function HistoryList<T extends HistoryRecord>({
  records,
  renderEntry,
  copiedId,
  onCopy,
  onDelete,
  entryKey = (record) => record.id,
  entryClassName,
  actionsClassName,
  copyClassName,
  copiedClassName,
  deleteClassName,
  emptyIcon,
  emptyText,
  emptyClassName,
}: HistoryListProps<T>): ReactElement {
  if (records.length === 0) {
    return (
      <div className={emptyClassName}>
        {emptyIcon}
        <p className="text-sm">{emptyText}</p>
      </div>
    );
  }
  return (
    <ul className="space-y-3">
      {records.map((record, index) => (
        <li key={entryKey(record, index)} className={entryClassName}>
          {renderEntry(
            record,
            <div className={actionsClassName}>
              <CopyButton
                copied={copiedId === record.id}
                onCopy={() => onCopy(record)}
                title="复制"
                iconSize={16}
                className={copyClassName}
                copiedClassName={copiedClassName}
              />
              <button type="button" title="删除" onClick={() => onDelete(record.id)} className={deleteClassName}>
                <Trash2 size={16} />
              </button>
            </div>,
          )}
        </li>
      ))}
    </ul>
  );
}

export interface ClearAllButtonProps {
  /** Called on a press, usually `() => void history.clearAll()`, which asks before it clears. */
  onClear: () => void;
  /** The caption after the bin icon. */
  label: string;
  className: string;
}

/** The button over a stored history list that empties it: a 14 px bin icon and a caption. */
export function ClearAllButton({ onClear, label, className }: ClearAllButtonProps): ReactElement {
  return (
    <button type="button" onClick={onClear} className={className}>
      <Trash2 size={14} />
      {label}
    </button>
  );
}
