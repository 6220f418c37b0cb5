// The picture under a crop box: its laid-out size, measured when it has loaded and followed afterwards.
// When the window's size changes the picture's displayed size, the box is rescaled with it so that it
// frames the same part of the picture, and a crop always takes the region the box shows at that moment.
import { type Dispatch, type RefObject, type SetStateAction, useCallback, useEffect, useRef, useState } from 'react';
import { type CropBox, rescaleBox, type Size } from './CropBox';
import { useLatest } from '../common/useLatest';
import { observeResize } from './useInnerSize';

const NO_SIZE: Size = { width: 0, height: 0 };

/** The laid-out size of a shown picture in whole CSS pixels. */
function measure(element: HTMLElement): Size {
  return { width: element.offsetWidth, height: element.offsetHeight };
}

const sameSize = (a: Size, b: Size) => a.width === b.width && a.height === b.height;

export interface ShownPicture {
  /** The size the box's coordinates refer to; 0 × 0 until the picture has loaded. */
  displayed: Size;
  /** Whether the shown picture has loaded (and the box has been placed). */
  loaded: boolean;
  /** For the element's load event: measures it and places the first box. */
  handleLoad: () => void;
  /** A new picture is coming: nothing is loaded until its element loads. */
  reset: () => void;
  /** The box and the displayed size as shown right now, for cropping. */
  shownRegion: (box: CropBox) => { box: CropBox; displayed: Size };
}

/**
 * Tracks the shown picture of a crop box, the element of `ref`: `firstBox` places the box when the
 * picture has loaded, and `onResize` is called (to end a drag) whenever the displayed size changes
 * afterwards.
 */
export function useShownPicture(
  ref: RefObject<HTMLImageElement | null>,
  setBox: Dispatch<SetStateAction<CropBox>>,
  firstBox: (displayed: Size) => CropBox,
  onResize: () => void,
): ShownPicture {
  const [displayed, setDisplayed] = useState<Size>(NO_SIZE);
  const [loaded, setLoaded] = useState(false);
  const displayedRef = useRef<Size>(NO_SIZE);
  const latest = useLatest({ setBox, firstBox, onResize });

  const resize = useCallback(() => {
    const element = ref.current;
    if (!element) return;
    const previous = displayedRef.current;
    const size = measure(element);
    if (sameSize(previous, size)) return;
    latest.current.onResize();
    displayedRef.current = size;
    setDisplayed(size);
    latest.current.setBox((box) => rescaleBox(box, previous, size));
  }, [ref, latest]);

  useEffect(() => {
    const element = ref.current;
    return element && loaded ? observeResize(element, resize) : undefined;
  }, [ref, loaded, resize]);

  return {
    displayed,
    loaded,
    handleLoad: () => {
      const element = ref.current;
      if (!element) return;
      const size = measure(element);
      displayedRef.current = size;
      setDisplayed(size);
      latest.current.setBox(latest.current.firstBox(size));
      setLoaded(true);
    },
    reset: () => setLoaded(false),
    shownRegion: (box) => {
      const size = ref.current ? measure(ref.current) : displayedRef.current;
      const from = displayedRef.current;
      return { box: sameSize(size, from) ? box : rescaleBox(box, from, size), displayed: size };
    },
  };
}
