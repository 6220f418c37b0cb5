import { type ReactElement, useEffect, useMemo, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { Crop, LayoutGrid, X } from '../../../shell/icons';
import { ArrowDown } from '../../../shell/icons/shared/arrow-down';
import { ArrowRight } from '../../../shell/icons/shared/arrow-right';
import { ImageIcon } from '../../../shell/icons/shared/image';
import { ToolCardHead } from '../../common/ToolCardHead';
import { useLatest } from '../../common/useLatest';
import { type HeldPicture, IMAGE_ENCODING_FAILED_MESSAGE, releasePicture, useImageWorkers } from '../encodeImage';
import { holdPreviewedPicture } from '../hostConversion';
import { PICTURE_UNREADABLE, refusalMessage } from '../fileRefusals';
import { ImageNotice } from '../ImageNotice';
import { LocalProcessingBadge } from '../LocalProcessingBadge';
import { PickAndSaveButtons } from '../PickAndSaveButtons';
import { PICTURE_LOADING, PictureBusy } from '../PictureBusy';
import { SettingSlider } from '../SettingSlider';
import type { CollageScene } from '../sceneDrawing';
import { useImagePicker } from '../useImagePicker';
import { PREVIEW_SIDE, type ScenePicture, useSceneResult } from '../useSceneResult';
import { CollageCropDialog } from './CollageCropDialog';
import {
  type CollageLayout,
  collageFileName,
  DEFAULT_SPACING,
  SPACING_MAX,
  SPACING_MIN,
} from './ImageCollage.logic';

interface CollageEntry extends ScenePicture {
  /** Identifies the entry in the list while entries are removed or replaced. */
  id: number;
  /** The copy the preview is drawn from. */
  copy: ImageBitmap;
  /**
   * The thumbnail's object address, made once: the element works an address out afresh at every read.
   * The thumbnail is a small copy made in the worker: the page draws a large picture scaled down to a
   * thumbnail in a few hundred milliseconds at every repaint of the list.
   */
  thumbnail: string;
}

/** An entry for a picture the worker has taken in, its copy and its thumbnail's address. */
function entryOf(id: number, held: HeldPicture): CollageEntry | null {
  if (!held.copy || !held.shown) return null;
  return { id, pictureId: held.pictureId, size: held.size, copy: held.copy, thumbnail: URL.createObjectURL(held.shown) };
}

/** Gives back what an entry held: its picture in the worker, its copy and its thumbnail's address. */
function dropEntry(entry: CollageEntry): void {
  releasePicture(entry.pictureId);
  entry.copy.close();
  URL.revokeObjectURL(entry.thumbnail);
}

/** The longer side of a thumbnail's picture, in CSS pixels. */
const THUMBNAIL_SIDE = 128;

const LAYOUTS: readonly { value: CollageLayout; label: string; Icon: typeof ArrowDown }[] = [
  { value: 'vertical', label: '纵向', Icon: ArrowDown },
  { value: 'horizontal', label: '横向', Icon: ArrowRight },
  { value: 'grid', label: '宫格', Icon: LayoutGrid },
];

export default function ImageCollage(): ReactElement {
  useImageWorkers();
  const [entries, setEntries] = useState<CollageEntry[]>([]);
  const [layout, setLayout] = useState<CollageLayout>('vertical');
  const [spacing, setSpacing] = useState(DEFAULT_SPACING);
  const [cropId, setCropId] = useState<number | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const nextId = useRef(1);

  // Whatever is in the list when the tool closes is given back.
  const shownEntries = useLatest(entries);
  const closed = useRef(false);
  useEffect(() => {
    closed.current = false;
    return () => {
      closed.current = true;
      // eslint-disable-next-line react-hooks/exhaustive-deps -- the list as it is when the tool closes is what must be given back, not the one of the first render
      shownEntries.current.forEach(dropEntry);
    };
  }, [shownEntries]);

  // Selections still being decoded, and the end of the newest one: each is added after the one before.
  const [selectionsLoading, setSelectionsLoading] = useState(0);
  const lastSelection = useRef<Promise<void>>(Promise.resolve());

  const picker = useImagePicker({
    multiple: true,
    onFiles: (files, refused) => {
      if (files.length === 0) {
        setNotice(refusalMessage(refused));
        return;
      }
      flushSync(() => setSelectionsLoading((count) => count + 1));
      // Each selection is its own batch, added when the worker has taken in all of its files, in the order
      // they were selected, after the selections before it; the files that do not decode are left out and
      // named. Workers decode them side by side and the scene worker keeps them; the page gets their sizes
      // and copies.
      const holds = files.map((file) =>
        holdPreviewedPicture(file, PREVIEW_SIDE, THUMBNAIL_SIDE).then((held) => {
          const entry = entryOf(nextId.current++, held);
          if (!entry) {
            releasePicture(held.pictureId);
            throw new Error('The worker gave no copy');
          }
          return entry;
        }),
      );
      const decoded = Promise.allSettled(holds);
      lastSelection.current = lastSelection.current.then(async () => {
        const outcomes = await decoded;
        const batch = outcomes.flatMap((outcome) => (outcome.status === 'fulfilled' ? [outcome.value] : []));
        if (closed.current) {
          batch.forEach(dropEntry);
          return;
        }
        const unusable = files.filter((_, index) => outcomes[index].status === 'rejected').map(({ name }) => ({ name, reason: PICTURE_UNREADABLE }));
        setNotice(refusalMessage([...refused, ...unusable]));
        if (batch.length > 0) setEntries((current) => [...current, ...batch]);
        setSelectionsLoading((count) => count - 1);
      });
    },
  });

  const remove = (entry: CollageEntry) => {
    dropEntry(entry);
    setEntries((current) => current.filter((other) => other.id !== entry.id));
  };

  const scene = useMemo(
    (): CollageScene | null =>
      entries.length > 0
        ? { kind: 'collage', sizes: entries.map(({ size }) => size), layout, spacing }
        : null,
    [entries, layout, spacing],
  );
  const result = useSceneResult(scene, entries, 0.9);
  // From a selection until the collage with its pictures is shown, the earlier collage is neither shown
  // nor saved.
  const busy = selectionsLoading > 0 || (entries.length > 0 && !result.picturesShown);
  const cropEntry = entries.find((entry) => entry.id === cropId);


  return (
    <div className="mx-auto max-w-6xl">
      {picker.input}
      {/* Side by side from 768 px, the panel narrower up to 1,024 px, so that at the window's start size the
          preview and the save button show together. */}
      <div className="flex flex-col gap-6 md:flex-row md:gap-4 lg:gap-6">
        <div className="flex w-full shrink-0 flex-col gap-6 rounded-2xl border border-slate-100 bg-white p-6 shadow-sm md:w-56 md:gap-4 md:p-4 lg:w-80 lg:gap-6 lg:p-6">
          <ToolCardHead iconInTitle icon={<LayoutGrid size={20} className="text-indigo-600" />} title="图片拼图" subtitle="将多张照片拼接成一张" />

          <div>
            <div className="mb-2 text-sm font-medium text-slate-700">布局模式</div>
            <div className="grid grid-cols-3 gap-2">
              {LAYOUTS.map(({ value, label, Icon }) => (
                <button
                  key={value}
                  type="button"
                  aria-pressed={layout === value}
                  onClick={() => setLayout(value)}
                  className={
                    layout === value
                      ? 'flex flex-col items-center gap-1 rounded-lg border border-indigo-500 bg-indigo-50 py-2 text-xs font-medium text-indigo-600'
                      : 'flex flex-col items-center gap-1 rounded-lg border border-slate-200 py-2 text-xs text-slate-600 hover:bg-slate-50'
                  }
                >
                  <Icon size={18} />
                  {label}
                </button>
              ))}
            </div>
          </div>

          <SettingSlider
            label="间距 (px)"
            shown={String(spacing)}
            accent="indigo"
            min={SPACING_MIN}
            max={SPACING_MAX}
            step={1}
            value={spacing}
            onChange={(value) => setSpacing(Math.round(value))}
          />

          <div className="custom-scrollbar max-h-[300px] overflow-y-auto md:max-h-[8.5rem] lg:max-h-[300px]">
            {entries.length === 0 ? (
              <div className="rounded-lg border border-dashed border-slate-200 py-8 text-center text-sm text-slate-400">暂无图片</div>
            ) : (
              <div className="grid grid-cols-3 gap-2">
                {entries.map((entry) => (
                  <div key={entry.id} className="group relative aspect-square overflow-hidden rounded-lg border border-slate-200">
                    <img src={entry.thumbnail} alt="thumb" className="h-full w-full object-cover" />
                    <div className="absolute inset-0 hidden items-center justify-center gap-2 bg-black/40 group-hover:flex">
                      <button
                        type="button"
                        title="裁剪"
                        onClick={() => setCropId(entry.id)}
                        className="rounded-full bg-white p-1.5 text-slate-700 hover:text-indigo-600"
                      >
                        <Crop size={14} />
                      </button>
                      <button
                        type="button"
                        title="删除"
                        onClick={() => remove(entry)}
                        className="rounded-full bg-white p-1.5 text-slate-700 hover:text-red-500"
                      >
                        <X size={14} />
                      </button>
                    </div>
                  </div>
                ))}
              </div>
            )}
          </div>

          {notice && <ImageNotice text={notice} />}
          {result.failed && <ImageNotice text={IMAGE_ENCODING_FAILED_MESSAGE} />}

          <PickAndSaveButtons
            className="flex flex-col gap-3"
            pick={{
              label: '添加图片',
              onClick: picker.open,
              className:
                'flex items-center justify-center gap-2 rounded-lg border border-indigo-200 bg-indigo-50 py-2.5 text-sm font-medium text-indigo-600 hover:bg-indigo-100',
            }}
            save={{
              label: '下载拼图',
              onClick: () => {
                if (!busy) void result.save(collageFileName(Date.now()));
              },
              disabled: !result.preview || result.saving || busy,
              saving: result.saving,
              className:
                'flex items-center justify-center gap-2 rounded-lg bg-indigo-600 py-2.5 text-sm font-medium text-white shadow-sm hover:bg-indigo-700 disabled:cursor-not-allowed disabled:opacity-50',
            }}
          />
        </div>

        <div className="flex min-h-[400px] min-w-0 flex-1 items-center justify-center overflow-hidden rounded-2xl border border-slate-200 bg-slate-100 p-6 md:p-3 lg:p-6">
          {busy ? (
            <PictureBusy text={PICTURE_LOADING} />
          ) : entries.length === 0 ? (
            <div className="flex flex-col items-center gap-3 text-slate-400">
              <ImageIcon size={48} className="opacity-30" />
              <span className="text-sm">请先添加图片</span>
            </div>
          ) : (
            result.preview && <img src={result.preview} alt="Collage Preview" className="max-h-[70vh] max-w-full bg-white object-contain shadow-2xl" />
          )}
        </div>
      </div>

      <LocalProcessingBadge className="mt-6" />

      {cropEntry && (
        <CollageCropDialog
          picture={cropEntry}
          thumbnailSide={THUMBNAIL_SIDE}
          onCancel={() => setCropId(null)}
          onConfirm={(cropped) => {
            const replaced = entryOf(cropEntry.id, cropped);
            if (!replaced) {
              releasePicture(cropped.pictureId);
              return;
            }
            dropEntry(cropEntry);
            setEntries((current) => current.map((entry) => (entry.id === cropEntry.id ? replaced : entry)));
            setCropId(null);
          }}
        />
      )}
    </div>
  );
}
