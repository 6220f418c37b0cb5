import { type ReactElement, useEffect, useRef, useState } from 'react';
import { Check, Crop, X } from '../../../shell/icons';
import { type CropBox, naturalRegion } from '../CropBox';
import { CropBoxOverlay, useCropDrag } from '../CropBoxOverlay';
import { encodeCanvas, type HeldPicture, holdPicture, renderScene } from '../encodeImage';
import type { ScenePicture } from '../useSceneResult';
import { PREVIEW_SIDE } from '../useSceneResult';
import { useObjectUrl } from '../useObjectUrl';
import { useShownPicture } from '../useShownPicture';
import { dragCollageCropBox, firstCollageCropBox } from './ImageCollage.logic';

interface CollageCropDialogProps {
  /** The entry's current picture (after an earlier crop, the cropped one), held in the worker. */
  picture: ScenePicture;
  /** The side of the thumbnail the cropped picture is given. */
  thumbnailSide: number;
  /** Called with the cropped picture, held in the worker in its place. */
  onConfirm: (cropped: HeldPicture) => void;
  onCancel: () => void;
}

/** The picture's copy as a PNG (transparency kept), for the dialog's image element. */
function useShownCopy(copy: ScenePicture['copy']): string | null {
  const [png, setPng] = useState<Blob | null>(null);
  useEffect(() => {
    let current = true;
    const canvas = document.createElement('canvas');
    canvas.width = copy.width;
    canvas.height = copy.height;
    canvas.getContext('2d')?.drawImage(copy, 0, 0);
    void encodeCanvas(canvas, 'image/png').then((blob) => {
      if (current) setPng(blob);
    });
    return () => {
      current = false;
    };
  }, [copy]);
  return useObjectUrl(png);
}

/**
 * The collage's crop dialog over the whole window: the entry's picture with a crop box, cancel and
 * confirm. It shows the picture's copy; the crop is cut from the picture the worker holds, at the
 * picture's own resolution, and the worker keeps the cropped picture in its place.
 */
export function CollageCropDialog({ picture, thumbnailSide, onConfirm, onCancel }: CollageCropDialogProps): ReactElement {
  const [box, setBox] = useState<CropBox>({ x: 0, y: 0, width: 0, height: 0 });
  const [applying, setApplying] = useState(false);
  const pictureRef = useRef<HTMLImageElement>(null);
  // eslint-disable-next-line react-hooks/immutability -- the drag needs the shown size and the shown picture ends the drag: the callback is called only on a resize, after the render that set `drag`
  const shown = useShownPicture(pictureRef, setBox, firstCollageCropBox, () => drag.end());
  const drag = useCropDrag(box, shown.loaded ? shown.displayed : { width: 0, height: 0 }, dragCollageCropBox, setBox);
  const source = useShownCopy(picture.copy);

  const confirm = async () => {
    if (!shown.loaded || applying) return;
    const shownRegion = shown.shownRegion(box);
    const region = naturalRegion(shownRegion.box, shownRegion.displayed, picture.size);
    if (!region) return;
    setApplying(true);
    const png = await renderScene({ kind: 'crop', size: picture.size, region }, [picture.pictureId], 'image/png', 1);
    const cropped = png && (await holdPicture(png, PREVIEW_SIDE, thumbnailSide).catch(() => null));
    if (cropped) onConfirm(cropped);
    else setApplying(false);
  };

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/80 p-4">
      <div className="flex h-[90vh] w-full max-w-4xl flex-col overflow-hidden rounded-2xl bg-white">
        <div className="flex items-center justify-between border-b border-slate-100 px-6 py-4">
          <div className="flex items-center gap-2 font-bold text-slate-800">
            <Crop size={20} className="text-indigo-600" />
            图片裁剪
          </div>
          <button type="button" aria-label="关闭" onClick={onCancel} className="rounded-full p-2 text-slate-400 hover:bg-slate-100 hover:text-slate-600">
            <X size={20} />
          </button>
        </div>
        <div
          data-testid="collage-crop-area"
          className="relative flex min-h-0 flex-1 touch-none select-none overflow-auto bg-slate-900 p-4"
          {...drag.area}
        >
          <div className="relative m-auto max-w-full shrink-0">
            {source && (
            <img
              ref={pictureRef}
              src={source}
              alt="Crop Source"
              draggable={false}
              onLoad={shown.handleLoad}
              className="pointer-events-none block max-h-[70vh] max-w-full"
            />
            )}
            {shown.loaded && <CropBoxOverlay box={box} gridClassName="opacity-40" onPress={drag.press} />}
          </div>
        </div>
        <div className="flex justify-end gap-3 border-t border-slate-100 px-6 py-4">
          <button type="button" onClick={onCancel} className="rounded-lg px-4 py-2 text-sm font-medium text-slate-600 hover:bg-slate-100">
            取消
          </button>
          <button
            type="button"
            onClick={() => void confirm()}
            disabled={!shown.loaded || applying}
            className="flex items-center gap-2 rounded-lg bg-indigo-600 px-4 py-2 text-sm font-medium text-white hover:bg-indigo-700 disabled:opacity-50"
          >
            <Check size={16} />
            确认裁剪
          </button>
        </div>
      </div>
    </div>
  );
}
