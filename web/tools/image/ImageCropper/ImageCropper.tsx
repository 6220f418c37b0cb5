import { type ReactElement, useRef, useState } from 'react';
import { saveImage } from '../../../shell/HelperSave';
import { type HeldFile, hostDropHeldFile, hostPresent, isHeldFile } from '../../../shell/host';
import { Crop } from '../../../shell/icons';
import { ImageIcon } from '../../../shell/icons/shared/image';
import { ToolCardHead } from '../../common/ToolCardHead';
import { type CropBox, type CropHandle, type NaturalRegion, naturalRegion, type Size } from '../CropBox';
import { CropBoxOverlay, useCropDrag } from '../CropBoxOverlay';
import { renderSceneBytes, useImageWorkers } from '../encodeImage';
import { cropOnHost } from '../hostConversion';
import { ImageNotice } from '../ImageNotice';
import { LocalProcessingBadge } from '../LocalProcessingBadge';
import { PickAndSaveButtons } from '../PickAndSaveButtons';
import { PICTURE_LOADING, PictureBusy } from '../PictureBusy';
import { UploadZone } from '../UploadZone';
import { useInnerSize } from '../useInnerSize';
import { useObjectUrl } from '../useObjectUrl';
import { type PickedPicture, useHeldPictureLoader } from '../usePictureLoader';
import { useShownPicture } from '../useShownPicture';
import { cropFileName, firstCropBox, LOADING_BOX, moveCropBox, resizeCropBox, wholePixelRegion } from './ImageCropper.logic';

function cropperRule(start: CropBox, handle: CropHandle | null, dx: number, dy: number, displayed: Size): CropBox {
  return handle ? resizeCropBox(start, handle, dx, dy, displayed) : moveCropBox(start, dx, dy, displayed);
}

const NO_SIZE: Size = { width: 0, height: 0 };

/** The host's name for the cropper's crops: a newer one replaces one still under way. */
const CROP_JOB = 'crop';

/**
 * The PNG of `region` of `picture`: in the program's window, of a JPEG, made and kept by the host (which
 * then writes it); otherwise, or when the host leaves it or fails, drawn and written in the encoder's
 * worker from the picture it holds. Null when a newer crop replaced it on the host.
 */
async function croppedPng(picture: PickedPicture, region: NaturalRegion): Promise<ArrayBuffer | Blob | HeldFile | null> {
  const inWorker = () => renderSceneBytes({ kind: 'crop', size: picture.size, region }, [picture.pictureId], 'image/png', 1);
  if (!hostPresent()) return inWorker();
  const made = await cropOnHost(picture.file, { x: region.sourceX, y: region.sourceY, width: region.width, height: region.height }, CROP_JOB);
  if (made.kind === 'held') return made.file;
  if (made.kind === 'replaced') return null;
  if (made.kind === 'failed') console.error('The host did not crop the photo:', made.reason);
  return inWorker();
}

/**
 * The longer side of the copy shown to crop on, in CSS pixels: the work area is at most about this wide.
 * The crop itself is taken from the picture at its own resolution, in the encoder's worker.
 */
const SHOWN_SIDE = 1200;

export default function ImageCropper(): ReactElement {
  useImageWorkers();
  // Counts the pictures taken, so that the same file picked again is shown (and measured) afresh.
  const [pictureCount, setPictureCount] = useState(0);
  const [box, setBox] = useState<CropBox>({ x: 0, y: 0, width: 100, height: 100 });
  const [saving, setSaving] = useState(false);
  const pictureRef = useRef<HTMLImageElement>(null);
  // A change of the displayed size ends a drag in progress.
  // eslint-disable-next-line react-hooks/immutability -- the drag needs the shown size and the shown picture ends the drag: the callback is called only on a resize, after the render that set `drag`
  const shown = useShownPicture(pictureRef, setBox, firstCropBox, () => drag.end());
  const drag = useCropDrag(box, shown.loaded ? shown.displayed : NO_SIZE, cropperRule, setBox);
  // The picture stays decoded in the worker; the page shows a copy the size of the work area, read once
  // into an address, since the element works the address out afresh at every read.
  const picker = useHeldPictureLoader(undefined, SHOWN_SIDE, (held) => {
    drag.end();
    shown.reset();
    if (!held) return;
    setBox(LOADING_BOX);
    setPictureCount((count) => count + 1);
  });
  const picture = picker.picture;
  // From a pick until the new picture is shown, the earlier one is neither shown nor cropped.
  const busy = picker.loading || (picture !== null && !shown.loaded);
  const source = useObjectUrl(picture?.shown ?? null);
  // The picture is fitted to the room inside the work area, so that the whole box and its handles are
  // in sight without scrolling: sized to a share of the window instead, it overflowed a work area that
  // a small window leaves low (215 px at the program's 800 × 600 start size).
  const areaRef = useRef<HTMLDivElement>(null);
  const room = useInnerSize(areaRef, picture);

  // The part the box frames, at the picture's own resolution in whole pixels, made as PNG by the host or
  // in the worker (`croppedPng`): the page's thread never holds the picture or the crop. The save dialog
  // opens at once and the crop is made meanwhile, from the picture and box of the press; it is written
  // once made, and a file the host kept for it is let go of once the save has ended.
  const handleSave = () => {
    if (!picture || !shown.loaded || saving || picker.loading) return;
    const shownRegion = shown.shownRegion(box);
    const region = naturalRegion(shownRegion.box, shownRegion.displayed, picture.size);
    if (!region) return;
    setSaving(true);
    const data = croppedPng(picture, wholePixelRegion(region, picture.size));
    void data.finally(() => setSaving(false));
    const saved = saveImage({ data, fileName: cropFileName(Date.now()), mimeType: 'image/png' });
    void Promise.all([saved, data.catch(() => null)]).then(([, made]) => {
      if (isHeldFile(made)) hostDropHeldFile(made);
    });
  };

  // As high as the tool area (the window less the shell's header and padding, see ImageCompress), so that
  // the work area takes the height left and scrolls a larger picture inside itself.
  return (
    <div className="mx-auto flex h-[calc(100vh-5.5rem)] max-w-6xl flex-col md:h-[calc(100vh-8rem)]">
      {picker.input}
      {/* Up to 1,024 px the buttons are narrower and the footer's text smaller, so that each card keeps
          to one row and leaves the work area the room. */}
      <div className="mb-4 flex flex-wrap items-center justify-between gap-3 rounded-xl border border-slate-200 bg-white p-4">
        <ToolCardHead
          icon={<Crop size={24} className="text-indigo-600" />}
          title="图片裁剪"
          titleClassName="font-bold text-slate-800"
          subtitle="拖动选框或四角控制点进行裁剪"
          subtitleClassName="text-xs text-slate-500"
        />
        <PickAndSaveButtons
          className="flex gap-2"
          pick={{
            label: picture ? '更换图片' : '上传图片',
            onClick: picker.open,
            className:
              'flex items-center gap-2 whitespace-nowrap rounded-lg bg-slate-100 px-4 py-2 text-sm font-medium text-slate-700 transition-colors hover:bg-slate-200 md:px-3 lg:px-4',
          }}
          save={
            picture
              ? {
                  label: '下载结果',
                  onClick: handleSave,
                  disabled: !shown.loaded || saving || picker.loading,
                  saving,
                  className:
                    'flex items-center gap-2 whitespace-nowrap rounded-lg bg-indigo-600 px-4 py-2 text-sm font-medium text-white shadow-sm transition-colors hover:bg-indigo-700 disabled:opacity-50 md:px-3 lg:px-4',
                }
              : undefined
          }
        />
      </div>

      {picker.notice && <ImageNotice text={picker.notice} className="mb-4" />}

      <div
        ref={areaRef}
        data-testid="crop-work-area"
        className="relative flex min-h-0 flex-1 touch-none select-none overflow-auto rounded-xl border border-slate-200 bg-slate-900/5 p-8"
        {...drag.area}
      >
        {/* Centred by margins, not by the flex box, so that a picture larger than the area scrolls to every edge. */}
        {/* A new picture's element is laid out hidden until it has loaded; the earlier picture is not shown
            once a new one is picked. */}
        {busy && <PictureBusy text={PICTURE_LOADING} className="absolute inset-0 z-10 m-auto h-fit" />}
        {picture && source && !picker.loading ? (
          <div className={shown.loaded ? 'relative m-auto max-w-full shrink-0' : 'invisible relative m-auto max-w-full shrink-0'}>
            <img
              key={pictureCount}
              ref={pictureRef}
              src={source}
              alt="Source"
              draggable={false}
              onLoad={shown.handleLoad}
              style={room ? { maxWidth: room.width, maxHeight: room.height } : undefined}
              className="pointer-events-none block max-w-full"
            />
            <CropBoxOverlay box={box} gridClassName="opacity-50" sizeLabel onPress={drag.press} />
          </div>
        ) : busy ? null : (
          <UploadZone
            onChoose={picker.open}
            className="m-auto flex flex-col items-center gap-3 rounded-xl border-2 border-dashed border-slate-300 px-16 py-12 text-slate-500 transition-colors hover:border-indigo-400 hover:bg-indigo-50/50"
            icon={<ImageIcon size={48} className="opacity-50" />}
            text="点击上传图片开始裁剪"
          />
        )}
      </div>

      {picture && (
        <div className="mt-4 flex flex-wrap items-center justify-between gap-2 rounded-xl border border-slate-200 bg-white px-4 py-3 text-sm text-slate-600 md:text-xs lg:text-sm">
          <div className="flex items-center gap-2">
            <span className="h-2 w-2 rounded-full bg-indigo-500" />
            拖动中间区域移动选框，拖动四角控制点调整大小。
          </div>
          <div className="flex gap-4 whitespace-nowrap font-mono" data-testid="crop-size">
            <span>宽: {Math.round(box.width)}</span>
            <span>高: {Math.round(box.height)}</span>
          </div>
        </div>
      )}

      <LocalProcessingBadge className="mt-3" />
    </div>
  );
}
