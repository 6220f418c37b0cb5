import { type ReactElement, useEffect, useRef, useState } from 'react';
import { useLatest } from '../common/useLatest';
import { type HeldPicture, holdPicture, releasePicture } from './encodeImage';
import { useImagePicker } from './useImagePicker';

interface PictureLoader {
  /** Opens the file dialog for one picture. */
  open(): void;
  /** The hidden file input, placed anywhere in the view. */
  input: ReactElement;
  /** The last picked file could not be read or decoded as a picture (until a picture loads). */
  unreadable: boolean;
}

interface HeldPictureLoader extends PictureLoader {
  /** The newest picked picture, held decoded in the scene worker, or null before one (or after a refusal). */
  picture: HeldPicture | null;
}

/**
 * Picking one picture (or taking a dropped one) for the scene worker to keep decoded: the page gets its
 * size and, with `copySide`, a copy scaled down to fit that many CSS pixels each way to draw from (with
 * `shownSide`, one encoded for an image element, at `picture.shown`), never the picture itself, so that a phone photo never holds up the
 * page's thread. Only the newest pick is taken; a picture replaced, refused or left when the view goes
 * is let go in the worker. A file that is not a picture sets `unreadable` and withdraws the earlier
 * picture, whose result could otherwise be taken for the refused file's.
 */
export function useHeldPictureLoader(copySide?: number, shownSide?: number, onChange?: (picture: HeldPicture | null) => void): HeldPictureLoader {
  const [picture, setPicture] = useState<HeldPicture | null>(null);
  const [unreadable, setUnreadable] = useState(false);
  const newestPick = useRef(0);
  const onChangeRef = useLatest(onChange);

  useEffect(() => {
    if (!picture) return;
    return () => {
      picture.copy?.close();
      releasePicture(picture.pictureId);
    };
  }, [picture]);
  useEffect(
    () => () => {
      newestPick.current++;
    },
    [],
  );

  const picker = useImagePicker({
    onFiles: ([file]) => {
      const pick = ++newestPick.current;
      holdPicture(file, copySide, shownSide).then(
        (held) => {
          if (pick !== newestPick.current) {
            releasePicture(held.pictureId);
            return;
          }
          setUnreadable(false);
          onChangeRef.current?.(held);
          setPicture(held);
        },
        () => {
          if (pick !== newestPick.current) return;
          setUnreadable(true);
          onChangeRef.current?.(null);
          setPicture(null);
        },
      );
    },
  });
  return { open: picker.open, input: picker.input, unreadable, picture };
}
