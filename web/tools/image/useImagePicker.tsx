import { type ChangeEvent, type ReactElement, useEffect, useRef } from 'react';
import { subscribeDroppedFiles } from '../../shell/droppedFiles';
import { useLatest } from '../common/useLatest';

interface ImagePickerOptions {
  /** Takes several files at once; otherwise the tool takes the first. */
  multiple?: boolean;
  /** Called with the picked (or dropped) pictures; never with an empty list. */
  onFiles: (files: File[]) => void;
}

interface ImagePicker {
  /** Opens the web view's file dialog. */
  open(): void;
  /** The hidden file input; the tool places it anywhere in its view. */
  input: ReactElement;
}

function isPicture(file: File): boolean {
  return file.type.startsWith('image/');
}

/**
 * The hidden picture input of an image tool, opened by the tool's own controls. While the tool is shown,
 * pictures dropped on the window arrive through the shell's drop event and are taken like a pick; a
 * cancelled dialog or a drop without a picture changes nothing.
 */
export function useImagePicker({ multiple = false, onFiles }: ImagePickerOptions): ImagePicker {
  const inputRef = useRef<HTMLInputElement>(null);
  const onFilesRef = useLatest(onFiles);

  useEffect(
    () =>
      subscribeDroppedFiles((dropped) => {
        const pictures = dropped.filter(isPicture);
        if (pictures.length > 0) onFilesRef.current(multiple ? pictures : pictures.slice(0, 1));
      }),
    [multiple, onFilesRef],
  );

  const handleChange = (event: ChangeEvent<HTMLInputElement>) => {
    const files = [...(event.target.files ?? [])];
    // Emptied so that picking the same file again is a new pick.
    event.target.value = '';
    if (files.length > 0) onFilesRef.current(files);
  };

  const input = (
    <input
      ref={inputRef}
      type="file"
      accept="image/*"
      multiple={multiple}
      className="hidden"
      data-testid="image-picker-input"
      onChange={handleChange}
    />
  );
  return { open: () => inputRef.current?.click(), input };
}
