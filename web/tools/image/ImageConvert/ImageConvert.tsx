import { type ReactElement, useEffect, useRef, useState } from 'react';
import fileImageNode from 'lucide-node:file-image';
import { Check, RefreshCw } from '../../../shell/icons';
import { createIcon } from '../../../shell/icons/createIcon';
import { ArrowRight } from '../../../shell/icons/shared/arrow-right';
import { Download } from '../../../shell/icons/shared/download';
import { Upload } from '../../../shell/icons/shared/upload';
import { type HeldFile, hostDropHeldFile, hostSaveHeldFile } from '../../../shell/host';
import { downloadFailedMessage } from '../../../shell/linkDownload';
import { holdOnHost } from '../hostConversion';
import type { ImageOutputType } from '../imageSignature';
import { ToolCardHead } from '../../common/ToolCardHead';
import { refusalMessage } from '../fileRefusals';
import { ImageNotice } from '../ImageNotice';
import { LocalProcessingBadge } from '../LocalProcessingBadge';
import { useImageWorkers } from '../encodeImage';
import { hostNotMadeOutcome, type ReencodeOutcome, reencodeFile } from '../reencodeFile';
import { UploadZone } from '../UploadZone';
import { useImagePicker } from '../useImagePicker';
import { useObjectUrl } from '../useObjectUrl';
import { CONVERT_QUALITY, convertedFileName, INITIAL_TARGET, type TargetFormat, targetFormatOf, targetFormats } from './ImageConvert.logic';

const FileImage = createIcon('file-image', fileImageNode);

const DOWNLOAD_CLASSES =
  'flex items-center gap-2 rounded-lg bg-green-600 px-6 py-2.5 text-sm font-medium text-white shadow-sm transition-colors hover:bg-green-700';

/** The converted file: its bytes on the page, or kept by the host (a photo's BMP or PNG in the program's window). */
type ConvertedResult = { fileName: string; format: TargetFormat } & ({ blob: Blob } | { kept: HeldFile });

// The host's name for the tool's conversions: a newer one replaces the one before, whose outcome is dropped.
const PHOTO_JOB = 'convert';

/**
 * `file` converted to `type`: a JPEG or PNG to become a BMP or PNG is made and kept by the host where the
 * page runs in the program's window (`holdOnHost`), anything else re-encoded as `reencodeFile` does.
 */
async function convertFile(file: File, type: ImageOutputType): Promise<ReencodeOutcome | { kept: HeldFile }> {
  const onHost = type === 'image/bmp' || type === 'image/png' ? await holdOnHost(file, type, PHOTO_JOB) : null;
  if (onHost?.kind === 'held') return { kept: onHost.file };
  return (onHost && hostNotMadeOutcome(onHost)) ?? reencodeFile(file, type, CONVERT_QUALITY, undefined, undefined, PHOTO_JOB);
}

/** Has the host save the kept file as a link's download is saved; tells the user as a failed download when it was not. */
function saveKeptFile(kept: HeldFile, fileName: string): void {
  hostSaveHeldFile(kept, fileName).catch(() => window.alert(downloadFailedMessage(fileName)));
}

export default function ImageConvert(): ReactElement {
  useImageWorkers();
  const [file, setFile] = useState<File | null>(null);
  const [target, setTarget] = useState<ImageOutputType>(INITIAL_TARGET);
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<ConvertedResult | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  // Counts conversions and changes of file or target: a conversion whose number is no longer the latest
  // delivers nothing, so a result always matches the file and target on screen.
  const latestRun = useRef(0);
  const resultUrl = useObjectUrl(result && 'blob' in result ? result.blob : null);
  const kept = result && 'kept' in result ? result.kept : null;

  // A file the host keeps is let go of once its result is gone.
  useEffect(() => (kept ? () => hostDropHeldFile(kept) : undefined), [kept]);

  useEffect(
    () => () => {
      latestRun.current++;
    },
    [],
  );

  const dropResult = () => {
    latestRun.current++;
    setBusy(false);
    setResult(null);
    setFailure(null);
  };

  // Files of a pick that are not taken are named under the boxes; a picture taken replaces the file.
  const [refused, setRefused] = useState<string | null>(null);
  const picker = useImagePicker({
    onFiles: ([picked], refusedNow) => {
      setRefused(refusalMessage(refusedNow));
      if (!picked) return;
      dropResult();
      setFile(picked);
    },
  });

  const startConversion = () => {
    if (!file || busy) return;
    const run = ++latestRun.current;
    setBusy(true);
    setFailure(null);
    const format = targetFormatOf(target);
    void convertFile(file, format.value).then((outcome) => {
      // Stopped for a newer conversion, whose outcome is the one shown.
      if ('replaced' in outcome) return;
      if (run !== latestRun.current) {
        if ('kept' in outcome) hostDropHeldFile(outcome.kept);
        return;
      }
      const fileName = convertedFileName(format, Date.now());
      if ('blob' in outcome) setResult({ blob: outcome.blob, format, fileName });
      else if ('kept' in outcome) setResult({ kept: outcome.kept, format, fileName });
      else {
        // A refusal withdraws the earlier result, which would otherwise pass for this file's.
        setResult(null);
        setFailure(refusalMessage([{ name: file.name, reason: outcome.failure }]));
      }
      setBusy(false);
    });
  };

  // Centred in the tool area: the window less the shell's header and padding (see ImageCompress).
  return (
    <div className="flex min-h-[calc(100vh-5.5rem)] items-center justify-center md:min-h-[calc(100vh-8rem)]">
      {picker.input}
      <div className="w-full max-w-4xl">
        <div className="overflow-hidden rounded-2xl border border-slate-200 bg-white shadow-sm">
          <ToolCardHead
            title="图片格式转换"
            titleClassName="text-xl font-bold text-slate-800"
            subtitle="轻松将图片转换为 JPG, PNG, WEBP 等格式"
            subtitleClassName="mt-1 text-sm text-slate-500"
            className="border-b border-slate-100 p-6 text-center"
          />

          {/* A row from 768 px. Up to 1,024 px the sidebar leaves the card about 480 px, so there the
              boxes are 176 px instead of 256 px: in a column they put the result below the fold at the
              window's start size. */}
          <div className="flex flex-col items-center justify-center gap-6 p-8 md:flex-row md:gap-3 md:p-6 lg:gap-6 lg:p-8">
            <UploadZone
              onChoose={picker.open}
              testId="convert-file-box"
              className={
                file
                  ? 'flex h-64 w-64 shrink-0 cursor-pointer flex-col items-center justify-center rounded-2xl border-2 border-dashed border-blue-400 bg-blue-50 p-4 transition-colors md:h-44 md:w-44 lg:h-64 lg:w-64'
                  : 'flex h-64 w-64 shrink-0 cursor-pointer flex-col items-center justify-center rounded-2xl border-2 border-dashed border-slate-200 bg-slate-50 p-4 transition-colors hover:border-blue-300 md:h-44 md:w-44 lg:h-64 lg:w-64'
              }
              icon={<Upload size={48} className="text-slate-300" />}
              text="点击上传图片"
              textClassName="mt-3 text-sm text-slate-500"
            >
              {file ? (
                <>
                  <FileImage size={48} className="text-blue-500" />
                  <span className="mt-3 w-full max-w-[200px] truncate text-center text-sm font-medium text-slate-700" title={file.name}>
                    {file.name}
                  </span>
                  <span className="mt-1 text-xs text-slate-400">{file.type}</span>
                  <span className="mt-3 rounded-full bg-white px-3 py-1 text-xs font-medium text-blue-600 shadow-sm">更换文件</span>
                </>
              ) : null}
            </UploadZone>

            <ArrowRight size={32} className="shrink-0 rotate-90 text-slate-300 md:rotate-0" />

            <div className="flex h-64 w-64 shrink-0 flex-col justify-center gap-4 rounded-2xl border border-slate-200 bg-white p-6 md:h-44 md:w-44 md:gap-3 md:p-4 lg:h-64 lg:w-64 lg:gap-4 lg:p-6">
              <label htmlFor="convert-target" className="text-sm font-medium text-slate-700">
                目标格式
              </label>
              <select
                id="convert-target"
                value={target}
                onChange={(event) => {
                  dropResult();
                  setTarget(targetFormatOf(event.target.value).value);
                }}
                className="w-full rounded-lg border border-slate-200 bg-white px-3 py-2 text-sm text-slate-700 outline-none focus:border-blue-400 focus:ring-2 focus:ring-blue-100"
              >
                {targetFormats.map((format) => (
                  <option key={format.value} value={format.value}>
                    {format.label}
                  </option>
                ))}
              </select>
              <button
                type="button"
                onClick={startConversion}
                disabled={!file || busy}
                className={
                  file
                    ? 'flex w-full items-center justify-center gap-2 rounded-lg bg-blue-600 px-4 py-2.5 text-sm font-medium text-white shadow-md shadow-blue-200 transition-colors hover:bg-blue-700 disabled:opacity-80'
                    : 'flex w-full cursor-not-allowed items-center justify-center gap-2 rounded-lg bg-slate-200 px-4 py-2.5 text-sm font-medium text-slate-400'
                }
              >
                {busy ? (
                  <div className="h-5 w-5 animate-spin rounded-full border-2 border-white/40 border-t-white" data-testid="convert-busy" />
                ) : (
                  <>
                    <RefreshCw size={18} />
                    开始转换
                  </>
                )}
              </button>
            </div>
          </div>

          {refused && <ImageNotice text={refused} className="mx-6 mb-6" />}

          {failure && (
            <p role="alert" className="px-6 pb-6 text-center text-sm text-red-500">
              {failure}
            </p>
          )}

          {result && (kept || resultUrl) && (
            <div className="border-t border-slate-100 p-6 text-center">
              <div className="flex items-center justify-center gap-2 font-medium text-green-600">
                <Check size={20} />
                转换成功！
              </div>
              <div className="mt-4 flex flex-col items-center justify-center gap-3 sm:flex-row">
                {kept ? (
                  <button type="button" onClick={() => saveKeptFile(kept, result.fileName)} className={DOWNLOAD_CLASSES}>
                    <Download size={20} />
                    {`下载 ${result.format.label}`}
                  </button>
                ) : (
                  <a href={resultUrl ?? undefined} download={result.fileName} className={DOWNLOAD_CLASSES}>
                    <Download size={20} />
                    {`下载 ${result.format.label}`}
                  </a>
                )}
                <button
                  type="button"
                  onClick={dropResult}
                  className="rounded-lg border border-slate-200 bg-white px-6 py-2.5 text-sm font-medium text-slate-700 transition-colors hover:bg-slate-50"
                >
                  继续转换
                </button>
              </div>
            </div>
          )}
        </div>
        <LocalProcessingBadge className="mt-3" />
      </div>
    </div>
  );
}
