// The crop box drawn over a displayed picture, and the drag protocol that edits it: a press on a corner
// handle starts a resize, a press elsewhere on the box a move; every pointer move computes the box afresh
// from the box at the press and the whole offset since the press, by the tool's own rule; a release, a
// touch end or the pointer leaving the area ends the drag.
import { type MouseEvent, type ReactElement, type TouchEvent, useState } from 'react';
import { useLatest } from '../common/useLatest';
import { CROP_HANDLES, type CropBox, type CropDrag, type CropHandle, pointerPosition, type Size } from './CropBox';

type PressEvent = MouseEvent | TouchEvent;

/** A tool's rule for a drag: the new box from the box at the press, the handle (null: a move) and the offset. */
export type CropDragRule = (start: CropBox, handle: CropHandle | null, dx: number, dy: number, displayed: Size) => CropBox;

export interface CropDragHandlers {
  /** Starts a drag of `handle` (null: a move) from the event's position. */
  press: (handle: CropHandle | null, event: PressEvent) => void;
  /** Handlers for the element that holds the picture: moves inside it drag, leaving it ends the drag. */
  area: {
    onMouseMove: (event: MouseEvent) => void;
    onTouchMove: (event: TouchEvent) => void;
    onMouseUp: () => void;
    onMouseLeave: () => void;
    onTouchEnd: () => void;
  };
  /** Ends a drag in progress (for instance when the picture is displayed at another size). */
  end: () => void;
}

/**
 * The drag protocol over a picture displayed at `displayed`: moves are ignored while nothing is pressed
 * or the picture has no displayed width; otherwise `onChange` gets `rule`'s box for the offset.
 */
export function useCropDrag(box: CropBox, displayed: Size, rule: CropDragRule, onChange: (box: CropBox) => void): CropDragHandlers {
  const latest = useLatest({ box, displayed, rule, onChange });
  // The handlers read what they need through `latest`, so one set serves the view's whole life.
  const [handlers] = useState((): CropDragHandlers => {
    let drag: CropDrag | null = null;
    const end = () => {
      drag = null;
    };
    const move = (event: PressEvent) => {
      const { displayed: size, rule: dragRule, onChange: change } = latest.current;
      if (!drag || size.width === 0) return;
      const point = pointerPosition(event);
      change(dragRule(drag.boxAtPress, drag.handle, point.x - drag.pressPoint.x, point.y - drag.pressPoint.y, size));
    };
    return {
      press: (handle, event) => {
        // A press on a handle resizes only: it must not also start a move of the box beneath.
        event.stopPropagation();
        drag = { handle, pressPoint: pointerPosition(event), boxAtPress: { ...latest.current.box } };
      },
      area: { onMouseMove: move, onTouchMove: move, onMouseUp: end, onMouseLeave: end, onTouchEnd: end },
      end,
    };
  });
  return handlers;
}

const HANDLE_CLASSES: Record<CropHandle, string> = {
  tl: 'absolute -left-1.5 -top-1.5 z-10 h-6 w-6 cursor-nw-resize border border-indigo-500 bg-white',
  tr: 'absolute -right-1.5 -top-1.5 z-10 h-6 w-6 cursor-ne-resize border border-indigo-500 bg-white',
  bl: 'absolute -bottom-1.5 -left-1.5 z-10 h-6 w-6 cursor-sw-resize border border-indigo-500 bg-white',
  br: 'absolute -bottom-1.5 -right-1.5 z-10 h-6 w-6 cursor-se-resize border border-indigo-500 bg-white',
};

interface CropBoxOverlayProps {
  box: CropBox;
  /** Opacity class of the 3 × 3 guide grid ("opacity-50" in the cropper, "opacity-40" in the collage). */
  gridClassName: string;
  /** Shows the rounded width × height over the box's top-left corner. */
  sizeLabel?: boolean;
  onPress: CropDragHandlers['press'];
}

/**
 * Drawn over the displayed picture (inside a positioned element of its size): a 50 % black layer, the box
 * with its white frame and a shadow that darkens everything around it, the guide grid and the four
 * corner handles.
 */
export function CropBoxOverlay({ box, gridClassName, sizeLabel = false, onPress }: CropBoxOverlayProps): ReactElement {
  return (
    <>
      <div className="pointer-events-none absolute inset-0 bg-black/50" />
      <div
        data-testid="crop-box"
        className="absolute cursor-move touch-none border-2 border-white shadow-[0_0_0_9999px_rgba(0,0,0,0.5)]"
        style={{ left: box.x, top: box.y, width: box.width, height: box.height }}
        onMouseDown={(event) => onPress(null, event)}
        onTouchStart={(event) => onPress(null, event)}
      >
        <div className={`pointer-events-none absolute inset-0 ${gridClassName}`}>
          <div className="absolute bottom-0 left-1/3 top-0 w-px bg-white/30" />
          <div className="absolute bottom-0 left-2/3 top-0 w-px bg-white/30" />
          <div className="absolute left-0 right-0 top-1/3 h-px bg-white/30" />
          <div className="absolute left-0 right-0 top-2/3 h-px bg-white/30" />
        </div>
        {CROP_HANDLES.map((handle) => (
          <div
            key={handle}
            data-handle={handle}
            className={HANDLE_CLASSES[handle]}
            onMouseDown={(event) => onPress(handle, event)}
            onTouchStart={(event) => onPress(handle, event)}
          />
        ))}
        {sizeLabel && (
          <div className="absolute -top-8 left-0 whitespace-nowrap bg-indigo-600 px-2 py-1 text-xs text-white">
            {Math.round(box.width)} x {Math.round(box.height)}
          </div>
        )}
      </div>
    </>
  );
}
