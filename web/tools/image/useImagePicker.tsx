import { type ChangeEvent, type ReactElement, useEffect, useRef } from 'react';
import { subscribeDroppedFiles } from '../../shell/droppedFiles';
import { useLatest } from '../common/useLatest';
import { type FileRefusal, NOT_A_PICTURE, ONE_PICTURE_AT_A_TIME } from './fileRefusals';

interface ImagePickerOptions {
  /** Takes several files at once; otherwise the tool takes the first picture. */
  multiple?: boolean;
  /**
   * Called for every pick or drop of at least one file, with the pictures taken, in the order given, and
   * the files left, each named with why; `files` is empty when none was a picture.
   */
  onFiles: (files: File[], refused: FileRefusal[]) => void;
}

interface ImagePicker {
  /** Opens the web view's file dialog. */
  open(): void;
  /** The hidden file input; the tool places it anywhere in its view. */
  input: ReactElement;
}

function isPicture(file: File): boolean {
  // A file of no known type (a picked name without an extension) is the decoder's to judge.
  return file.type === '' || file.type.startsWith('image/');
}

/** The pictures among `given` that a tool taking `multiple` or one takes, and the rest named with why. */
export function sortPicked(given: readonly File[], multiple: boolean): { files: File[]; refused: FileRefusal[] } {
  const files: File[] = [];
  const refused: FileRefusal[] = [];
  for (const file of given) {
    if (!isPicture(file)) refused.push({ name: file.name, reason: NOT_A_PICTURE });
    else if (multiple || files.length === 0) files.push(file);
    else refused.push({ name: file.name, reason: ONE_PICTURE_AT_A_TIME });
  }
  return { files, refused };
}

/**
 * The hidden picture input of an image tool, opened by the tool's own controls. While the tool is shown,
 * files dropped on the window arrive through the shell's drop event and are taken like a pick. Picked or
 * dropped, a file that is not a picture (by its type) is not taken, and neither is a picture beyond the
 * first in a tool that takes one; both are handed on by name for the tool to tell. A cancelled dialog
 * changes nothing.
 */
export function useImagePicker({ multiple = false, onFiles }: ImagePickerOptions): ImagePicker {
  const inputRef = useRef<HTMLInputElement>(null);
  const onFilesRef = useLatest(onFiles);

  useEffect(
    () =>
      subscribeDroppedFiles((dropped) => {
        const { files, refused } = sortPicked(dropped, multiple);
        onFilesRef.current(files, refused);
      }),
    [multiple, onFilesRef],
  );

  const handleChange = (event: ChangeEvent<HTMLInputElement>) => {
    const files = [...(event.target.files ?? [])];
    // Emptied so that picking the same file again is a new pick.
    event.target.value = '';
    if (files.length === 0) return;
    const sorted = sortPicked(files, multiple);
    onFilesRef.current(sorted.files, sorted.refused);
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
