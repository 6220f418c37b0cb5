import type { ReactElement, ReactNode } from 'react';

interface UploadZoneProps {
  /** Opens the file dialog: the tool's picker's `open`. */
  onChoose: () => void;
  /** Classes of the zone: its size, dashed border and hover colours. */
  className: string;
  /** The picture above the words (an icon, or an icon on its own round or square backing). */
  icon?: ReactNode;
  /** The words that ask for a picture. */
  text: string;
  textClassName?: string;
  /** A second, quieter line under the words. */
  hint?: string;
  hintClassName?: string;
  /** What the zone shows, where given, in place of icon and words: the chosen file, say. */
  children?: ReactNode;
  testId?: string;
}

/**
 * The area of an image tool that asks for a picture: a button, so reached with Tab and pressed with a
 * click, Enter or Space, that opens the file dialog. A picture dropped on it, as anywhere on the window,
 * reaches the tool through its picker.
 */
export function UploadZone({ onChoose, className, icon, text, textClassName, hint, hintClassName, children, testId }: UploadZoneProps): ReactElement {
  return (
    <button type="button" onClick={onChoose} className={className} data-testid={testId}>
      {children ?? (
        <>
          {icon}
          <span className={textClassName}>{text}</span>
          {hint !== undefined && <span className={hintClassName}>{hint}</span>}
        </>
      )}
    </button>
  );
}
