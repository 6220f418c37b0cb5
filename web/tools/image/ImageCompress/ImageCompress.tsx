import { type ReactElement, useEffect, useRef, useState } from 'react';
import { RefreshCw } from '../../../shell/icons';
import { ArrowRight } from '../../../shell/icons/shared/arrow-right';
import { CircleAlert } from '../../../shell/icons/shared/circle-alert';
import { ImageIcon } from '../../../shell/icons/shared/image';
import { downloadViaLink } from '../../../shell/linkDownload';
import { ToolCardHead } from '../../common/ToolCardHead';
import { refusalMessage } from '../fileRefusals';
import { ImageNotice } from '../ImageNotice';
import { LocalProcessingBadge } from '../LocalProcessingBadge';
import { useImageWorkers } from '../encodeImage';
import { PickAndSaveButtons } from '../PickAndSaveButtons';
import { reencodeFile } from '../reencodeFile';
import { RangeInput } from '../SettingSlider';
import { useImagePicker } from '../useImagePicker';
import { UploadZone } from '../UploadZone';
import { useObjectUrl } from '../useObjectUrl';
import {
  compressedFileName,
  compressionType,
  formatFileSize,
  INITIAL_QUALITY,
  QUALITY_MAX_TEXT,
  QUALITY_MIN_TEXT,
  QUALITY_STEP_TEXT,
  qualityLabel,
  sizeChangeLabel,
} from './ImageCompress.logic';

interface CompressedResult {
  blob: Blob;
  fileName: string;
  /** What the pane shows: the result scaled down, or the result itself. */
  shown: Blob;
}

// The panes show pictures at most 400 px high and, side by side, about as wide: a scaled-down copy this
// large looks the same, and the page draws a 12-megapixel picture in a few hundred milliseconds.
const PREVIEW_SIDE = 800;

// The host's name for the tool's conversions: each run's replaces the one before, whose outcome is dropped.
const PHOTO_JOB = 'compress';

// Where the settings stand under the two pictures (768 to 1,023 px), a picture is at most as tall as
// leaves the quality slider in the window: at 800 × 600 a portrait photo would push it below the edge.
const PICTURE_CLASS = 'max-h-[400px] max-w-full object-contain md:max-h-[min(400px,calc(100vh-26rem))] lg:max-h-[400px]';

export default function ImageCompress(): ReactElement {
  useImageWorkers();
  const [file, setFile] = useState<File | null>(null);
  const [quality, setQuality] = useState(INITIAL_QUALITY);
  const [result, setResult] = useState<CompressedResult | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [shownFile, setShownFile] = useState<Blob | null>(null);
  const latestRun = useRef(0);
  // The file whose picture the original's pane still waits for. A run asks the worker for a scaled-down
  // copy of the picture it decodes until one has come, so the photo is decoded once for both panes, not
  // a second time beside the encoding; a run that gives none (a file the worker cannot decode) leaves the
  // file itself to be shown.
  const awaitedOriginal = useRef<File | null>(null);
  const fileUrl = useObjectUrl(shownFile);
  const resultUrl = useObjectUrl(result?.shown ?? null);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- dropped together with the mark that lets only this file's copy in, so that the earlier file's, coming in between, cannot bring it back
    setShownFile(null);
    awaitedOriginal.current = file;
  }, [file]);

  // Each change of file or quality starts a run; only the latest run's outcome is shown, so a run that
  // ends late never pairs its result with another file or quality.
  useEffect(() => {
    if (!file) return;
    const run = ++latestRun.current;
    // eslint-disable-next-line react-hooks/set-state-in-effect -- a run starts with the number that drops an earlier run's outcome, so that one finishing in between cannot be shown as this run's
    setBusy(true);
    setResult(null);
    setFailure(null);
    const type = compressionType(file.type, quality);
    const showOriginal = (shown: Blob) => {
      if (awaitedOriginal.current !== file) return;
      awaitedOriginal.current = null;
      setShownFile(shown);
    };
    const originalShown = awaitedOriginal.current === file ? showOriginal : undefined;
    void reencodeFile(file, type, quality, PREVIEW_SIDE, originalShown, PHOTO_JOB).then((outcome) => {
      // Stopped for a later run, which shows the original's copy and its own result.
      if ('replaced' in outcome) return;
      // A file no decoder draws is not shown: the page's image element would decode a phone photo cut
      // short on the page's thread (a 12-megapixel one held it 250-320 ms) to show its top half.
      if (!('unreadable' in outcome)) showOriginal(file);
      if (run !== latestRun.current) return;
      if ('blob' in outcome) setResult({ blob: outcome.blob, fileName: compressedFileName(file.name, type), shown: outcome.preview ?? outcome.blob });
      else setFailure(refusalMessage([{ name: file.name, reason: outcome.failure }]));
      setBusy(false);
    });
  }, [file, quality]);

  useEffect(
    () => () => {
      latestRun.current++;
    },
    [],
  );

  // Files of a pick that are not taken are named above the panes; a picture taken replaces the file.
  const [refused, setRefused] = useState<string | null>(null);
  const picker = useImagePicker({
    onFiles: ([picked], refusedNow) => {
      setRefused(refusalMessage(refusedNow));
      if (picked) setFile(picked);
    },
  });

  // The tool area is the window less the shell's header (3.5 rem, 4 rem from md) and its padding (1 rem,
  // 2 rem from md) above and below; the shell's wrapper has no fixed height that a percentage could use.
  return (
    <div className="mx-auto flex min-h-[calc(100vh-5.5rem)] w-full max-w-6xl flex-col md:min-h-[calc(100vh-8rem)]">
      {picker.input}
      <div className="flex flex-1 flex-col rounded-2xl border border-slate-200 bg-white shadow-sm">
        <div className="flex flex-col gap-4 border-b border-slate-100 p-6 md:flex-row md:flex-wrap md:items-center md:justify-between">
          <ToolCardHead icon={<RefreshCw size={24} className="text-blue-500" />} title="图片压缩" subtitle="智能压缩图片体积，保持最佳画质" />
          <PickAndSaveButtons
            className="flex w-full gap-3 md:w-auto"
            pick={{
              label: file ? '重新上传' : '上传图片',
              onClick: picker.open,
              className:
                'flex flex-1 items-center justify-center gap-2 rounded-lg border border-slate-200 bg-white px-4 py-2 text-sm font-medium text-slate-700 transition-colors hover:bg-slate-50 md:flex-none',
            }}
            save={
              result && !busy
                ? {
                    label: '下载图片',
                    onClick: () => downloadViaLink(result.blob, result.fileName),
                    className:
                      'flex flex-1 items-center justify-center gap-2 rounded-lg bg-blue-600 px-4 py-2 text-sm font-medium text-white shadow-sm transition-colors hover:bg-blue-700 md:flex-none',
                  }
                : undefined
            }
          />
        </div>

        <div className="flex-1 p-6">
          {refused && <ImageNotice text={refused} className="mb-4" />}
          {!file ? (
            // A button does not stretch as a block does: it is given the width.
            <UploadZone
              onChoose={picker.open}
              className="group flex min-h-[300px] w-full cursor-pointer flex-col items-center justify-center rounded-xl border-2 border-dashed border-slate-200 transition-colors hover:border-blue-300 hover:bg-blue-50"
              icon={
                <span className="mb-4 flex h-16 w-16 items-center justify-center rounded-full bg-white shadow-sm transition-transform group-hover:scale-110">
                  <ImageIcon size={32} className="text-blue-500" />
                </span>
              }
              text="点击或拖拽上传图片"
              textClassName="font-medium text-slate-700"
              hint="支持 JPG, PNG, WEBP 等格式"
              hintClassName="mt-1 text-sm text-slate-400"
            />
          ) : (
            // From 768 px the two pictures stand side by side over the settings, so that at the window's
            // start size the result and its download button show with the picture; from 1,024 px the
            // settings stand between them.
            <div className="flex flex-col gap-6 md:grid md:grid-cols-2 lg:flex lg:flex-row">
              <div className="flex min-w-0 flex-1 flex-col gap-2">
                <h3 className="text-sm font-semibold text-slate-700">原始图片</h3>
                <div className="relative flex min-h-[200px] flex-1 items-center justify-center overflow-hidden rounded-xl border border-slate-100 bg-slate-50">
                  {fileUrl && <img src={fileUrl} alt="Original" className={PICTURE_CLASS} />}
                  <span className="absolute bottom-2 left-2 rounded-full bg-slate-900/70 px-2.5 py-1 text-xs text-white">
                    {formatFileSize(file.size)}
                  </span>
                </div>
              </div>

              <div className="flex w-full flex-col gap-4 md:col-span-2 md:row-start-2 lg:w-64">
                <div className="hidden items-center gap-3 lg:flex">
                  <div className="flex h-10 w-10 items-center justify-center rounded-full bg-blue-50 text-blue-500">
                    <ArrowRight size={20} />
                  </div>
                  <h3 className="font-semibold text-slate-800">压缩设置</h3>
                </div>
                <div className="flex items-center justify-between text-sm">
                  <label htmlFor="compress-quality" className="font-medium text-slate-700">
                    压缩率 (质量)
                  </label>
                  <span className="font-semibold text-blue-600" data-testid="quality-value">
                    {qualityLabel(quality)}
                  </span>
                </div>
                <RangeInput
                  id="compress-quality"
                  min={QUALITY_MIN_TEXT}
                  max={QUALITY_MAX_TEXT}
                  step={QUALITY_STEP_TEXT}
                  value={quality}
                  onChange={setQuality}
                />
                <div className="flex justify-between text-xs text-slate-400">
                  <span>更小体积</span>
                  <span>更高画质</span>
                </div>
                <div className="flex gap-2 rounded-lg bg-blue-50 p-3 text-xs leading-relaxed text-blue-700">
                  <CircleAlert size={14} className="mt-0.5 shrink-0" />
                  <p>对于 PNG 图片，压缩时可能会自动转换为 JPEG 格式以获得更好的体积缩减效果。</p>
                </div>
              </div>

              <div className="flex min-w-0 flex-1 flex-col gap-2 md:col-start-2 md:row-start-1">
                <h3 className="text-sm font-semibold text-slate-700">压缩后</h3>
                <div className="relative flex min-h-[200px] flex-1 items-center justify-center overflow-hidden rounded-xl border border-green-100 bg-slate-50">
                  {busy ? (
                    <div className="flex flex-col items-center gap-3 text-sm text-slate-500">
                      <div className="h-8 w-8 animate-spin rounded-full border-4 border-blue-200 border-t-blue-600" />
                      处理中...
                    </div>
                  ) : failure ? (
                    <p role="alert" className="px-4 text-center text-sm text-red-500">
                      {failure}
                    </p>
                  ) : (
                    resultUrl && <img src={resultUrl} alt="Compressed" className={PICTURE_CLASS} />
                  )}
                  {result && !busy && (
                    <span className="absolute right-2 bottom-2 flex items-center gap-2 rounded-full bg-green-600 px-2.5 py-1 text-xs text-white" data-testid="result-size">
                      {formatFileSize(result.blob.size)}
                      <span className="h-3 w-px bg-white/50" />
                      <span className="font-bold">{sizeChangeLabel(file.size, result.blob.size)}</span>
                    </span>
                  )}
                </div>
              </div>
            </div>
          )}
        </div>
      </div>
      <LocalProcessingBadge className="mt-3" />
    </div>
  );
}
