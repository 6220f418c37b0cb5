import type { ReactElement } from 'react';

export interface TextPanelProps {
  /** The text the panel shows. */
  value: string;
  /** Called with the panel's whole text after every edit (typing, paste, cut, drop); without it the panel is read-only. */
  onTextChange?: (text: string) => void;
  placeholder: string;
  /** The text area's classes: size, frame, fill, type and focus ring. */
  className: string;
  /** For a `label` that names the panel. */
  id?: string;
}

/**
 * A tool's multi-line text panel: a text area that shows `value` and hands every edit over as the whole
 * new text, line breaks as line feeds. It has no length limit and does not take the focus on its own.
 */
export function TextPanel({ value, onTextChange, placeholder, className, id }: TextPanelProps): ReactElement {
  return (
    <textarea
      id={id}
      value={value}
      readOnly={onTextChange === undefined}
      onChange={onTextChange === undefined ? undefined : (event) => onTextChange(event.target.value)}
      placeholder={placeholder}
      className={className}
    />
  );
}
