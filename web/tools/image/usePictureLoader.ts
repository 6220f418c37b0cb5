import { type ReactElement, useRef, useState } from 'react';
import { loadImageFile } from './loadImageFile';
import { useImagePicker } from './useImagePicker';

interface PictureLoader {
  /** Opens the file dialog for one picture. */
  open(): void;
  /** The hidden file input, placed anywhere in the view. */
  input: ReactElement;
  /** The last picked file could not be read or decoded as a picture (until a picture loads). */
  unreadable: boolean;
}

/**
 * Picking one picture (or taking a dropped one) and decoding it: `onPicture` gets the decoded picture of
 * the newest pick only, so a slow earlier file never replaces a later one. A file that is not a picture
 * sets `unreadable`, for the tool to say so, and calls `onRefused`, for the tool to withdraw the earlier
 * picture and its result, which could otherwise be taken for the refused file's.
 */
export function usePictureLoader(onPicture: (picture: HTMLImageElement, file: File) => void, onRefused: () => void): PictureLoader {
  const [unreadable, setUnreadable] = useState(false);
  const newestPick = useRef(0);
  const onPictureRef = useRef(onPicture);
  onPictureRef.current = onPicture;
  const onRefusedRef = useRef(onRefused);
  onRefusedRef.current = onRefused;

  const picker = useImagePicker({
    onFiles: ([file]) => {
      const pick = ++newestPick.current;
      loadImageFile(file).then(
        (picture) => {
          if (pick !== newestPick.current) return;
          setUnreadable(false);
          onPictureRef.current(picture, file);
        },
        () => {
          if (pick !== newestPick.current) return;
          setUnreadable(true);
          onRefusedRef.current();
        },
      );
    },
  });
  return { open: picker.open, input: picker.input, unreadable };
}
