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
 * leaves the tool as it was and sets `unreadable`, for the tool to say so.
 */
export function usePictureLoader(onPicture: (picture: HTMLImageElement) => void): PictureLoader {
  const [unreadable, setUnreadable] = useState(false);
  const newestPick = useRef(0);
  const onPictureRef = useRef(onPicture);
  onPictureRef.current = onPicture;

  const picker = useImagePicker({
    onFiles: ([file]) => {
      const pick = ++newestPick.current;
      loadImageFile(file).then(
        (picture) => {
          if (pick !== newestPick.current) return;
          setUnreadable(false);
          onPictureRef.current(picture);
        },
        () => {
          if (pick === newestPick.current) setUnreadable(true);
        },
      );
    },
  });
  return { open: picker.open, input: picker.input, unreadable };
}
