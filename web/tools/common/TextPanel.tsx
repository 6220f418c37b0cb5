import { memo, useCallback, useLayoutEffect, useRef, type ChangeEvent, type ReactElement, type Ref } from 'react';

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

interface FieldProps {
  fieldRef: Ref<HTMLTextAreaElement>;
  onChange?: (event: ChangeEvent<HTMLTextAreaElement>) => void;
  placeholder: string;
  className: string;
  id?: string;
}

// Drawn once and then left alone: React writes a text area's default value (its child text) on every
// update, and WebKit answers that by rebuilding the whole shown text, which costs hundreds of
// milliseconds a key at a megabyte of text.
const Field = memo(function Field({ fieldRef, onChange, placeholder, className, id }: FieldProps): ReactElement {
  return (
    <textarea
      ref={fieldRef}
      id={id}
      readOnly={onChange === undefined}
      onChange={onChange}
      placeholder={placeholder}
      className={className}
    />
  );
});

/**
 * A tool's multi-line text panel: a text area that shows `value` and hands every edit over as the whole
 * new text, line breaks as line feeds. It has no length limit and does not take the focus on its own.
 *
 * The text area holds its own text: a keystroke costs no more than the engine's own editing, whatever
 * the length of the text. `value` is written into it only when it differs from what the panel last
 * reported or was given, as when the tool clears or fills the panel.
 */
export function TextPanel({ value, onTextChange, placeholder, className, id }: TextPanelProps): ReactElement {
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  const heldText = useRef('');
  const report = useRef(onTextChange);

  useLayoutEffect(() => {
    report.current = onTextChange;
  });
  useLayoutEffect(() => {
    if (value === heldText.current || fieldRef.current === null) return;
    fieldRef.current.value = value;
    heldText.current = value;
  }, [value]);

  const editable = onTextChange !== undefined;
  const handleChange = useCallback((event: ChangeEvent<HTMLTextAreaElement>) => {
    heldText.current = event.target.value;
    report.current?.(heldText.current);
  }, []);

  return (
    <Field
      fieldRef={fieldRef}
      onChange={editable ? handleChange : undefined}
      placeholder={placeholder}
      className={className}
      id={id}
    />
  );
}
