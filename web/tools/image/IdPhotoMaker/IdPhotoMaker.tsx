import { type MouseEvent, type ReactElement, useEffect, useMemo, useRef, useState } from 'react';
import mousePointer2Node from 'lucide-node:mouse-pointer-2';
import moveNode from 'lucide-node:move';
import slidersVerticalNode from 'lucide-node:sliders-vertical';
import userNode from 'lucide-node:user';
import { saveImage } from '../../../shell/HelperSave';
import { createIcon } from '../../../shell/icons/createIcon';
import { Camera } from '../../../shell/icons';
import { Scissors } from '../../../shell/icons/shared/scissors';
import { ToolCardHead } from '../../common/ToolCardHead';
import { useImageWorkers } from '../encodeImage';
import { ImageNotice } from '../ImageNotice';
import { LocalProcessingBadge } from '../LocalProcessingBadge';
import { PickAndSaveButtons } from '../PickAndSaveButtons';
import { PICTURE_LOADING, PictureBusy } from '../PictureBusy';
import { RangeInput } from '../SettingSlider';
import { UploadZone } from '../UploadZone';
import type { IdPhotoScene } from '../sceneDrawing';
import { useHeldPictureLoader } from '../usePictureLoader';
import { useRenderedScene } from '../useRenderedScene';
import {
  DEFAULT_ID_PHOTO_SETTINGS,
  type IdPhotoSettings,
  idPhotoFileName,
  PHOTO_SIZE_KEYS,
  photoSizes,
  SCALE_MIN,
  settingsForNewPhoto,
  wheelScale,
  zoomLabel,
} from './IdPhotoMaker.logic';

const MousePointer2 = createIcon('mouse-pointer-2', mousePointer2Node);
const Move = createIcon('move', moveNode);
const SlidersVertical = createIcon('sliders-vertical', slidersVerticalNode);
const User = createIcon('user', userNode);

const sliderLabelClass = 'mb-2 flex items-center gap-1.5 text-sm font-medium text-slate-700';

/** A brightness or contrast slider, 50 to 150 % in steps of 5, without a shown value. */
function FilterSlider({ label, value, onChange }: { label: string; value: number; onChange: (value: number) => void }): ReactElement {
  return (
    <label className="block">
      <span className={sliderLabelClass}>
        <SlidersVertical size={14} />
        {label}
      </span>
      <RangeInput min={50} max={150} step={5} value={value} onChange={onChange} />
    </label>
  );
}

export default function IdPhotoMaker(): ReactElement {
  useImageWorkers();
  const [settings, setSettings] = useState<IdPhotoSettings>(DEFAULT_ID_PHOTO_SETTINGS);
  const [dragging, setDragging] = useState(false);
  const lastPointer = useRef({ x: 0, y: 0 });
  const change = (fields: Partial<IdPhotoSettings>) => setSettings((current) => ({ ...current, ...fields }));

  // The photo stays decoded in the encoder's worker, where the ID photo is drawn after every change: the
  // photo placed on white, brightness and contrast computed on its own layer's pixels, so the white
  // stays white and the saved file is the drawing the preview shows.
  const picker = useHeldPictureLoader(undefined, undefined, (held) => {
    if (held) setSettings(settingsForNewPhoto);
    else setDragging(false);
  });
  const photo = picker.picture;
  const scene = useMemo((): IdPhotoScene | null => photo && { kind: 'id-photo', size: photo.size, settings }, [photo, settings]);
  const pictureIds = useMemo(() => photo && [photo.pictureId], [photo]);
  const result = useRenderedScene(scene, pictureIds, 'image/jpeg', 1);
  // From a pick until the new photo's first drawing is shown, neither the earlier photo nor its drawing
  // is shown or saved.
  const busy = picker.loading || (photo !== null && !result.picturesShown);

  // The dialog opens at once; the drawing of the newest settings is written once made.
  const handleSave = () => {
    if (result.preview && !busy) void saveImage({ data: result.newest(), fileName: idPhotoFileName(Date.now()), mimeType: 'image/jpg' });
  };

  // A wheel over the preview with a photo zooms and nothing else: scrolling the tool area as well (the
  // wheel's default) slid the preview away from under the pointer between steps. React listens to the
  // wheel passively, where the default cannot be prevented, so the listener is the element's own.
  const previewRef = useRef<HTMLDivElement>(null);
  const hasPhoto = photo !== null;
  useEffect(() => {
    const element = previewRef.current;
    if (!element || !hasPhoto) return;
    const zoom = (event: WheelEvent) => {
      event.preventDefault();
      const { deltaY } = event;
      setSettings((current) => ({ ...current, scale: wheelScale(current.scale, deltaY) }));
    };
    element.addEventListener('wheel', zoom, { passive: false });
    return () => element.removeEventListener('wheel', zoom);
  }, [hasPhoto]);

  const startPan = (event: MouseEvent) => {
    if (!photo) return;
    lastPointer.current = { x: event.clientX, y: event.clientY };
    setDragging(true);
  };
  const pan = (event: MouseEvent) => {
    if (!dragging) return;
    const dx = event.clientX - lastPointer.current.x;
    const dy = event.clientY - lastPointer.current.y;
    lastPointer.current = { x: event.clientX, y: event.clientY };
    if (dx !== 0 || dy !== 0) setSettings((current) => ({ ...current, offsetX: current.offsetX + dx, offsetY: current.offsetY + dy }));
  };

  return (
    // From 768 px the panel stands beside the preview, narrower up to 1,024 px, and scrolls inside itself
    // with its buttons kept in sight, so that at the window's start size the preview, under the pointer
    // for the wheel, and the save button show together; stacked, the preview was below the fold.
    <div className="mx-auto flex max-w-6xl flex-col gap-6 md:flex-row md:items-start md:gap-4 lg:gap-6">
      {picker.input}
      <div className="custom-scrollbar flex w-full shrink-0 flex-col gap-5 rounded-2xl border border-slate-100 bg-white p-6 shadow-sm md:max-h-[calc(100vh-8rem)] md:w-56 md:overflow-y-auto md:p-4 lg:w-96 lg:p-6">
        <ToolCardHead
          iconInTitle
          icon={<Camera size={20} className="text-blue-600" />}
          title="证件照"
          subtitle="上传照片，支持鼠标滚轮缩放与拖动调整"
          className="border-b border-slate-100 pb-4"
        />

        <div>
          <div className={sliderLabelClass}>
            <Scissors size={14} />
            尺寸规格
          </div>
          <div className="grid grid-cols-2 gap-2">
            {PHOTO_SIZE_KEYS.map((key) => (
              <button
                key={key}
                type="button"
                aria-pressed={settings.size === key}
                onClick={() => change({ size: key })}
                className={
                  settings.size === key
                    ? 'rounded-lg border border-blue-500 bg-blue-50 px-2 py-2 text-xs font-medium text-blue-600'
                    : 'rounded-lg border border-slate-200 px-2 py-2 text-xs text-slate-600 hover:bg-slate-50'
                }
              >
                {photoSizes[key].label}
              </button>
            ))}
          </div>
        </div>

        <div className="rounded-xl bg-slate-50 p-4">
          <div className="mb-3 flex flex-wrap items-center justify-between gap-1">
            <span className="flex items-center gap-1.5 whitespace-nowrap text-sm font-medium text-slate-700">
              <Move size={14} />
              位置与缩放
            </span>
            <span className="flex items-center gap-1 rounded bg-blue-100 px-1.5 py-0.5 text-[10px] text-blue-600">
              <MousePointer2 size={10} />
              滚轮可缩放
            </span>
          </div>
          <div className="mb-2 flex justify-between text-xs text-slate-600">
            <span>缩放 (Zoom)</span>
            <span className="font-mono text-blue-600">{zoomLabel(settings.scale)}</span>
          </div>
          <RangeInput label="缩放 (Zoom)" min={SCALE_MIN} max={5} step={0.01} value={settings.scale} onChange={(scale) => change({ scale })} />
        </div>

        <div className="grid grid-cols-2 gap-4">
          <FilterSlider label="亮度" value={settings.brightness} onChange={(brightness) => change({ brightness })} />
          <FilterSlider label="对比度" value={settings.contrast} onChange={(contrast) => change({ contrast })} />
        </div>

        {picker.notice && <ImageNotice text={picker.notice} />}

        <PickAndSaveButtons
          className="flex flex-col gap-3 border-t border-slate-100 bg-white pt-5 md:sticky md:-bottom-4 md:pb-4 lg:static lg:pb-0"
          pick={{
            label: photo ? '更换照片' : '上传照片',
            onClick: picker.open,
            className: 'flex items-center justify-center gap-2 rounded-lg border border-slate-200 py-2.5 text-sm font-medium text-slate-700 hover:bg-slate-50',
          }}
          save={{
            label: '下载证件照',
            onClick: handleSave,
            disabled: !result.preview || busy,
            className:
              'flex items-center justify-center gap-2 rounded-lg bg-blue-600 py-2.5 text-sm font-medium text-white shadow-sm hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-50',
          }}
        />
      </div>

      <div className="flex min-w-0 flex-1 flex-col gap-4">
        <div
          ref={previewRef}
          data-testid="id-photo-preview"
          className={
            photo
              ? dragging
                ? 'relative flex min-h-[400px] cursor-grabbing select-none items-center justify-center overflow-hidden rounded-2xl border border-slate-200 bg-slate-100 p-6'
                : 'relative flex min-h-[400px] cursor-grab select-none items-center justify-center overflow-hidden rounded-2xl border border-slate-200 bg-slate-100 p-6'
              : 'relative flex min-h-[400px] select-none items-center justify-center overflow-hidden rounded-2xl border border-slate-200 bg-slate-100 p-6'
          }
          onMouseDown={startPan}
          onMouseMove={pan}
          onMouseUp={() => setDragging(false)}
          onMouseLeave={() => setDragging(false)}
        >
          {busy ? (
            <PictureBusy text={PICTURE_LOADING} />
          ) : photo ? (
            <>
              {result.preview && (
                <div className="shadow-2xl ring-4 ring-white">
                  <img
                    src={result.preview}
                    alt="ID Photo Preview"
                    draggable={false}
                    className="pointer-events-none block max-h-[50vh] w-auto lg:max-h-[70vh]"
                  />
                </div>
              )}
              <div className="pointer-events-none absolute bottom-4 left-1/2 flex -translate-x-1/2 items-center gap-1.5 whitespace-nowrap rounded-full bg-black/60 px-3 py-1.5 text-xs text-white backdrop-blur">
                <MousePointer2 size={12} />
                滚轮缩放 · 拖动平移
              </div>
            </>
          ) : (
            <UploadZone
              onChoose={picker.open}
              className="flex flex-col items-center gap-3 text-slate-400"
              icon={
                <span className="flex h-32 w-24 items-center justify-center rounded-lg border-2 border-dashed border-slate-300">
                  <User size={48} className="opacity-30" />
                </span>
              }
              text="点击上传人像照片"
              textClassName="text-sm font-medium text-slate-500"
              hint="支持拖拽调整和滚轮缩放"
              hintClassName="text-xs"
            />
          )}
        </div>
        <LocalProcessingBadge text="本地安全处理，照片不上传服务器" pill />
      </div>
    </div>
  );
}
