import { type ReactElement, useEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { useLatest } from '../common/useLatest';
import { type HeldPicture, releasePicture } from './encodeImage';
import { holdJudgedPicture } from './hostConversion';
import { type FileRefusal, PICTURE_UNREADABLE, refusalMessage } from './fileRefusals';
import { useImagePicker } from './useImagePicker';

/** A picked picture held decoded in the scene worker, with the file it was picked as. */
export type PickedPicture = HeldPicture & { file: Blob };

interface HeldPictureLoader {
  /** Opens the file dialog for one picture. */
  open(): void;
  /** The hidden file input, placed anywhere in the view. */
  input: ReactElement;
  /** The newest picked picture, held decoded in the scene worker, or null before one (or after a refusal). */
  picture: PickedPicture | null;
  /**
   * A picture was picked and is being decoded: `picture` is still the one before it (or null), which the
   * tool neither shows nor saves meanwhile.
   */
  loading: boolean;
  /** The files of the last pick that were not taken, each by name with why; null when every one was. */
  notice: string | null;
}

/**
 * Picking one picture (or taking a dropped one) for the scene worker to keep decoded: the page gets its
 * size and, with `copySide`, a copy scaled down to fit that many CSS pixels each way to draw from (with
 * `shownSide`, one encoded for an image element, at `picture.shown`), never the picture itself, so that a
 * phone photo never holds up the page's thread. Only the newest pick is taken; a picture replaced, refused
 * or left when the view goes is let go in the worker. `loading` is set before the pick's event has
 * ended, so that no press after it finds the earlier picture ready. A picture that does not decode is
 * named in `notice` and withdraws the earlier picture, whose result could otherwise be taken for the
 * refused file's; files that are not pictures are named too, and leave the picture as it is.
 */
export function useHeldPictureLoader(copySide?: number, shownSide?: number, onChange?: (picture: HeldPicture | null) => void): HeldPictureLoader {
  const [picture, setPicture] = useState<PickedPicture | null>(null);
  const [loading, setLoading] = useState(false);
  const [refused, setRefused] = useState<FileRefusal[]>([]);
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
    onFiles: ([file], refusedNow) => {
      if (!file) {
        setRefused(refusedNow);
        return;
      }
      const pick = ++newestPick.current;
      flushSync(() => {
        setRefused(refusedNow);
        setLoading(true);
      });
      holdJudgedPicture(file, copySide, shownSide).then(
        (held) => {
          if (pick !== newestPick.current) {
            releasePicture(held.pictureId);
            return;
          }
          setLoading(false);
          onChangeRef.current?.(held);
          setPicture({ ...held, file });
        },
        () => {
          if (pick !== newestPick.current) return;
          setLoading(false);
          setRefused([...refusedNow, { name: file.name, reason: PICTURE_UNREADABLE }]);
          onChangeRef.current?.(null);
          setPicture(null);
        },
      );
    },
  });
  return { open: picker.open, input: picker.input, picture, loading, notice: refusalMessage(refused) };
}
