import type { ReactElement } from 'react';
import { Check } from '../../shell/icons';
import { Copy } from '../../shell/icons/shared/copy';

/** The caption a labelled copy button shows while its copied state lasts. */
export const COPIED_CAPTION = '已复制';

export interface CopyButtonProps {
  /** Whether the copied state shows: `copied` of `useCopyFeedback`, or `copiedKey === key` in a list. */
  copied: boolean;
  /** Called on a press, usually `() => copy(text)` or `() => copy(text, key)`. */
  onCopy: () => void;
  /** Width and height in pixels of the `copy` icon and of the `check` icon that replaces it. */
  iconSize: number;
  /** The button's classes. */
  className: string;
  /** The button's classes while copied, for a button that changes its look; without it `className` stays. */
  copiedClassName?: string;
  /** A caption after the icon ("复制", "复制结果"), read as "已复制" while copied; without it, icon only. */
  label?: string;
  /** Tooltip. */
  title?: string;
  disabled?: boolean;
}

/**
 * The copy button of a tool: the `copy` icon, or the `check` icon while the copied state lasts, with an
 * optional caption that then reads "已复制". The copied state lives in the view (`useCopyFeedback`,
 * `useListCopyFeedback`), not here, so that it outlasts a button that is hidden and shown again and a list
 * can move one mark between its entries. Its icon and caption follow `copied` alone, enabled or not.
 */
export function CopyButton({
  copied,
  onCopy,
  iconSize,
  className,
  copiedClassName,
  label,
  title,
  disabled,
}: CopyButtonProps): ReactElement {
  return (
    <button
      type="button"
      title={title}
      disabled={disabled}
      onClick={onCopy}
      className={copied && copiedClassName !== undefined ? copiedClassName : className}
    >
      {copied ? <Check size={iconSize} /> : <Copy size={iconSize} />}
      {label !== undefined && (copied ? COPIED_CAPTION : label)}
    </button>
  );
}
