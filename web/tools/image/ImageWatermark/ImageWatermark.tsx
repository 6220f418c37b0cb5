import { type ReactElement, useMemo, useState } from 'react';
import layoutTemplateNode from 'lucide-node:layout-template';
import { createIcon } from '../../../shell/icons/createIcon';
import { Type } from '../../../shell/icons';
import { Upload } from '../../../shell/icons/shared/upload';
import { ToolCardHead } from '../../common/ToolCardHead';
import { IMAGE_ENCODING_FAILED_MESSAGE, useImageWorkers } from '../encodeImage';
import { ImageNotice } from '../ImageNotice';
import { LocalProcessingBadge } from '../LocalProcessingBadge';
import { PickAndSaveButtons } from '../PickAndSaveButtons';
import { PICTURE_LOADING, PictureBusy } from '../PictureBusy';
import { SettingSlider } from '../SettingSlider';
import type { WatermarkScene } from '../sceneDrawing';
import { UploadZone } from '../UploadZone';
import { useHeldPictureLoader } from '../usePictureLoader';
import { PREVIEW_SIDE, type ScenePicture, useSceneResult } from '../useSceneResult';
import {
  DEFAULT_WATERMARK_SETTINGS,
  sizesForPicture,
  type WatermarkSettings,
  watermarkFileName,
  watermarkPositions,
  watermarkSwatches,
} from './ImageWatermark.logic';

const LayoutTemplate = createIcon('layout-template', layoutTemplateNode);

export default function ImageWatermark(): ReactElement {
  useImageWorkers();
  const [settings, setSettings] = useState<WatermarkSettings>(DEFAULT_WATERMARK_SETTINGS);
  const change = (fields: Partial<WatermarkSettings>) => setSettings((current) => ({ ...current, ...fields }));

  // The picture stays decoded in the encoder's worker; the page previews from its copy the size of the
  // screen, and the worker draws the full size when it is saved.
  const picker = useHeldPictureLoader(PREVIEW_SIDE, undefined, (held) => {
    if (held) change(sizesForPicture(held.size.width));
  });
  const held = picker.picture;
  const picture = useMemo((): ScenePicture | null => (held?.copy ? { pictureId: held.pictureId, size: held.size, copy: held.copy } : null), [held]);

  const scene = useMemo(
    (): WatermarkScene | null => picture && { kind: 'watermark', size: picture.size, settings },
    [picture, settings],
  );
  const pictures = useMemo(() => (picture ? [picture] : []), [picture]);
  const result = useSceneResult(scene, pictures, 0.9);
  // From a pick until the new picture's preview is shown, neither the earlier picture nor its drawing is
  // shown or saved.
  const busy = picker.loading || (picture !== null && !result.picturesShown);

  return (
    // From 768 px the panel stands beside the preview, narrower up to 1,024 px, and scrolls inside itself
    // with its save button kept in sight, so that at the window's start size the preview and the save
    // button show together; stacked, the preview was below the fold.
    <div className="mx-auto flex max-w-7xl flex-col gap-6 md:flex-row md:gap-4 lg:gap-6">
      {picker.input}
      <div className="custom-scrollbar flex w-full shrink-0 flex-col gap-5 rounded-2xl border border-slate-100 bg-white p-6 shadow-sm md:max-h-[calc(100vh-8rem)] md:w-56 md:overflow-y-auto md:p-4 lg:w-80 lg:p-6">
        <ToolCardHead iconInTitle icon={<Type size={20} className="text-blue-600" />} title="水印设置" />

        <label className="block">
          <span className="mb-2 block text-sm font-medium text-slate-700">文字</span>
          <input
            type="text"
            value={settings.text}
            placeholder="输入文字..."
            onChange={(event) => change({ text: event.target.value })}
            className="w-full rounded-lg border border-slate-200 px-3 py-2 text-sm outline-none focus:border-blue-500 focus:ring-2 focus:ring-blue-100"
          />
        </label>

        <div>
          <div className="mb-2 text-sm font-medium text-slate-700">颜色</div>
          <div className="flex flex-wrap items-center gap-2">
            {watermarkSwatches.map((swatch) => (
              <button
                key={swatch}
                type="button"
                aria-label={swatch}
                onClick={() => change({ color: swatch })}
                style={{ backgroundColor: swatch }}
                className={
                  settings.color === swatch
                    ? 'h-5 w-5 rounded-full border border-slate-200 ring-2 ring-blue-500 ring-offset-1'
                    : 'h-5 w-5 rounded-full border border-slate-200'
                }
              />
            ))}
            <input
              type="color"
              aria-label="自定义颜色"
              value={settings.color}
              onChange={(event) => change({ color: event.target.value })}
              className="h-5 w-5 cursor-pointer rounded border-0 bg-transparent p-0"
            />
            <span className="font-mono text-xs text-slate-500">{settings.color}</span>
          </div>
        </div>

        <div className="grid grid-cols-2 gap-4 md:grid-cols-1 lg:grid-cols-2">
          <SettingSlider
            label="透明度"
            shown={`${Math.round(settings.opacity * 100)}%`}
            min={0.1}
            max={1}
            step={0.05}
            value={settings.opacity}
            onChange={(opacity) => change({ opacity })}
          />
          <SettingSlider
            label="字体大小"
            shown={`${settings.fontSize}px`}
            min={12}
            max={200}
            step={1}
            value={settings.fontSize}
            onChange={(fontSize) => change({ fontSize })}
          />
        </div>

        {settings.position === 'tile' && (
          <div className="grid grid-cols-2 gap-4 md:grid-cols-1 lg:grid-cols-2">
            <SettingSlider
              label="密度/间距"
              shown={`${settings.gap}px`}
              min={50}
              max={500}
              step={10}
              value={settings.gap}
              onChange={(gap) => change({ gap })}
            />
            <SettingSlider
              label="旋转角度"
              shown={`${settings.rotation}°`}
              min={-90}
              max={90}
              step={5}
              value={settings.rotation}
              onChange={(rotation) => change({ rotation })}
            />
          </div>
        )}

        <div>
          <div className="mb-2 text-sm font-medium text-slate-700">位置布局</div>
          <div className="flex gap-3">
            <div className="grid shrink-0 grid-cols-3 gap-1">
              {watermarkPositions.map(({ id, label }) => (
                <button
                  key={id}
                  type="button"
                  aria-pressed={settings.position === id}
                  onClick={() => change({ position: id })}
                  className={
                    settings.position === id
                      ? 'flex h-8 w-8 items-center justify-center rounded bg-blue-600 text-sm text-white'
                      : 'flex h-8 w-8 items-center justify-center rounded bg-slate-100 text-sm text-slate-600 hover:bg-slate-200'
                  }
                >
                  {label}
                </button>
              ))}
            </div>
            <button
              type="button"
              aria-pressed={settings.position === 'tile'}
              onClick={() => change({ position: 'tile' })}
              className={
                settings.position === 'tile'
                  ? 'flex flex-1 flex-col items-center justify-center gap-1 rounded-lg border border-blue-500 bg-blue-50 text-xs font-medium text-blue-600'
                  : 'flex flex-1 flex-col items-center justify-center gap-1 rounded-lg border border-slate-200 text-xs text-slate-600 hover:bg-slate-50'
              }
            >
              <LayoutTemplate size={20} />
              平铺全屏
            </button>
          </div>
        </div>

        <PickAndSaveButtons
          className="mt-auto flex flex-col gap-3 border-t border-slate-100 bg-white pt-5 md:sticky md:-bottom-4 md:pb-4 lg:static lg:pb-0"
          pick={{
            label: '选择图片',
            onClick: picker.open,
            className: 'flex items-center justify-center gap-2 rounded-lg border border-slate-200 py-2.5 text-sm font-medium text-slate-700 hover:bg-slate-50',
          }}
          save={{
            label: '下载处理后的图片',
            onClick: () => {
              if (!busy) void result.save(watermarkFileName(Date.now()));
            },
            disabled: !picture || !result.preview || result.saving || busy,
            saving: result.saving,
            className:
              'flex items-center justify-center gap-2 rounded-lg bg-blue-600 py-2.5 text-sm font-medium text-white shadow-sm hover:bg-blue-700 disabled:cursor-not-allowed disabled:bg-slate-300',
          }}
        >
          <LocalProcessingBadge />
        </PickAndSaveButtons>
      </div>

      <div className="flex min-h-[400px] min-w-0 flex-1 flex-col items-center justify-center gap-4 rounded-2xl border border-slate-200 bg-slate-100 bg-[radial-gradient(rgba(0,0,0,0.05)_1px,transparent_1px)] p-6 [background-size:20px_20px] md:p-3 lg:p-6">
        {picker.notice && <ImageNotice text={picker.notice} />}
        {result.failed && <ImageNotice text={IMAGE_ENCODING_FAILED_MESSAGE} />}
        {busy ? (
          <PictureBusy text={PICTURE_LOADING} />
        ) : picture ? (
          result.preview && <img src={result.preview} alt="Preview" className="max-h-[80vh] max-w-full bg-white object-contain shadow-2xl" />
        ) : (
          <>
            <UploadZone
              onChoose={picker.open}
              className="flex h-32 w-48 flex-col items-center justify-center gap-2 rounded-xl border-2 border-dashed border-slate-300 bg-white/60 text-slate-500 transition-colors hover:border-blue-400 hover:text-blue-500"
              icon={<Upload size={24} />}
              text="点击上传图片"
              textClassName="text-sm"
            />
            <p className="text-xs text-slate-400">支持 JPG, PNG, WebP 等常见格式</p>
          </>
        )}
      </div>
    </div>
  );
}
