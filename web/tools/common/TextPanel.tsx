import {
  memo,
  useCallback,
  useLayoutEffect,
  useRef,
  type ChangeEvent,
  type ClipboardEvent,
  type ReactElement,
  type Ref,
} from 'react';
import { useLatest } from './useLatest';

/** From this length on a paste is taken in by the panel (see `onLargePaste`). */
export const LARGE_PASTE_LENGTH = 100_000;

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
  /**
   * Called when a paste of `LARGE_PASTE_LENGTH` code units or more begins. With it the panel takes such a
   * paste in itself, once the frame after this call has been drawn, so that what the tool shows in
   * answer is on screen during the seconds the text takes to go in; the engine's own paste holds the
   * page for all that time, before anything can be drawn. The pasted text replaces the selection, its
   * line breaks become line feeds, the caret follows it, and `onTextChange` gets the new text.
   */
  onLargePaste?: () => void;
}

interface FieldProps {
  fieldRef: Ref<HTMLTextAreaElement>;
  onChange?: (event: ChangeEvent<HTMLTextAreaElement>) => void;
  onPaste?: (event: ClipboardEvent<HTMLTextAreaElement>) => void;
  placeholder: string;
  className: string;
  id?: string;
}

// Drawn once and then left alone: React writes a text area's default value (its child text) on every
// update, and WebKit answers that by rebuilding the whole shown text, which costs hundreds of
// milliseconds a key at a megabyte of text.
const Field = memo(function Field({ fieldRef, onChange, onPaste, placeholder, className, id }: FieldProps): ReactElement {
  return (
    <textarea
      ref={fieldRef}
      id={id}
      readOnly={onChange === undefined}
      onChange={onChange}
      onPaste={onPaste}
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
export function TextPanel({ value, onTextChange, placeholder, className, id, onLargePaste }: TextPanelProps): ReactElement {
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  const heldText = useRef('');
  const report = useLatest(onTextChange);
  const announcePaste = useLatest(onLargePaste);
  useLayoutEffect(() => {
    if (value === heldText.current || fieldRef.current === null) return;
    fieldRef.current.value = value;
    heldText.current = value;
  }, [value]);

  const editable = onTextChange !== undefined;
  const handleChange = useCallback((event: ChangeEvent<HTMLTextAreaElement>) => {
    heldText.current = event.target.value;
    report.current?.(heldText.current);
  }, [report]);
  const handlePaste = useCallback((event: ClipboardEvent<HTMLTextAreaElement>) => {
    if (announcePaste.current === undefined) return;
    const pasted = event.clipboardData.getData('text/plain');
    if (pasted.length < LARGE_PASTE_LENGTH) return;
    event.preventDefault();
    const field = event.currentTarget;
    const { selectionStart, selectionEnd } = field;
    announcePaste.current();
    requestAnimationFrame(() =>
      setTimeout(() => {
        if (!field.isConnected) return;
        field.setRangeText(pasted.replace(/\r\n?/g, '\n'), selectionStart, selectionEnd, 'end');
        // Focusing a text area again shows its caret, as the engine's paste does.
        if (document.activeElement === field) {
          field.blur();
          field.focus();
        }
        // Handed over as an edit, so that React also notes the new text as the field's.
        field.dispatchEvent(new Event('input', { bubbles: true }));
      }, 0),
    );
  }, [announcePaste]);

  return (
    <Field
      fieldRef={fieldRef}
      onChange={editable ? handleChange : undefined}
      onPaste={editable ? handlePaste : undefined}
      placeholder={placeholder}
      className={className}
      id={id}
    />
  );
}
