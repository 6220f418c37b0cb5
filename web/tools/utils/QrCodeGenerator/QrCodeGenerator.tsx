import { useState, type ReactElement } from 'react';
import { saveImage } from '../../../shell/HelperSave';
import { QrCode } from '../../../shell/icons';
import { Download } from '../../../shell/icons/shared/download';
import { serviceAddress } from '../../../shell/serviceAddress';
import { QR_DEFAULT_CONTENT, QR_SERVICE_BASE } from '../../../shell/settings';
import { TextPanel } from '../../common/TextPanel';
import { ToolCardHead } from '../../common/ToolCardHead';
import {
  colourFromPicker,
  DEFAULT_BACKGROUND,
  DEFAULT_FOREGROUND,
  DEFAULT_SIZE,
  DOWNLOAD_FAILED_LOG,
  DOWNLOAD_FAILED_MESSAGE,
  fetchQrImage,
  MAX_SIZE,
  MIN_SIZE,
  qrImageAddress,
  SIZE_STEP,
} from './QrCodeGenerator.logic';

function ColourField(props: { label: string; value: string; onChange: (value: string) => void }): ReactElement {
  return (
    <div>
      <span className="mb-2 block text-sm font-medium text-slate-700">{props.label}</span>
      <div className="flex flex-wrap items-center gap-x-3 gap-y-1">
        <input
          type="color"
          aria-label={props.label}
          value={`#${props.value}`}
          onChange={(event) => props.onChange(colourFromPicker(event.target.value))}
          className="h-10 w-10 shrink-0 cursor-pointer rounded-lg border border-slate-200 bg-white p-0.5"
        />
        <span className="font-mono text-xs text-slate-500">#{props.value}</span>
      </div>
    </div>
  );
}

export default function QrCodeGenerator(): ReactElement {
  const [content, setContent] = useState(QR_DEFAULT_CONTENT);
  const [size, setSize] = useState(DEFAULT_SIZE);
  const [foreground, setForeground] = useState(DEFAULT_FOREGROUND);
  const [background, setBackground] = useState(DEFAULT_BACKGROUND);
  const [base] = useState(() => serviceAddress('qrImage', QR_SERVICE_BASE));
  const address = qrImageAddress(base, { content, size, foreground, background });

  const download = async () => {
    try {
      const image = await fetchQrImage(address);
      void saveImage(image);
    } catch (error) {
      console.error(DOWNLOAD_FAILED_LOG, error);
      // The host's message box; the page goes on at once.
      window.alert(DOWNLOAD_FAILED_MESSAGE);
    }
  };

  return (
    <div className="mx-auto max-w-5xl">
      {/* Side by side from 768 px, so that the preview and its button stand beside the settings at the
          window's start size; until 1,024 px with less space around them, the preview half only as wide
          as the preview, and each colour's value under its swatch. */}
      <div className="flex flex-col overflow-hidden rounded-2xl border border-slate-100 bg-white shadow-sm md:flex-row">
        <div className="min-w-0 flex-1 space-y-6 border-b border-slate-100 p-8 md:space-y-4 md:border-b-0 md:border-r md:p-4 lg:space-y-6 lg:p-8">
          <ToolCardHead
            icon={<QrCode size={24} />}
            tileClassName="rounded-xl bg-slate-900 p-3 text-white"
            title="二维码生成器"
            titleClassName="text-2xl font-bold text-slate-800 md:text-xl lg:text-2xl"
          />

          <div>
            <label htmlFor="qr-content" className="mb-2 block text-sm font-medium text-slate-700">
              内容 (链接或文本)
            </label>
            <TextPanel
              id="qr-content"
              value={content}
              onTextChange={setContent}
              placeholder="请输入想要生成二维码的内容..."
              className="h-32 w-full resize-none rounded-xl border border-slate-200 bg-slate-50 p-4 text-sm outline-none focus:ring-2 focus:ring-slate-900"
            />
          </div>

          <div className="grid grid-cols-2 gap-6">
            <ColourField label="前景色" value={foreground} onChange={setForeground} />
            <ColourField label="背景色" value={background} onChange={setBackground} />
          </div>

          <div>
            <div className="mb-2 flex justify-between text-sm font-medium text-slate-700">
              <span>尺寸</span>
              <span className="text-slate-500">{size}px</span>
            </div>
            <input
              type="range"
              aria-label="尺寸"
              min={MIN_SIZE}
              max={MAX_SIZE}
              step={SIZE_STEP}
              value={size}
              onChange={(event) => setSize(Number(event.target.value))}
              className="h-2 w-full cursor-pointer appearance-none rounded-lg bg-slate-200 accent-slate-900"
            />
          </div>
        </div>

        <div className="flex flex-1 flex-col items-center justify-center gap-8 bg-slate-50 p-8 md:flex-none md:gap-6 md:p-4 lg:flex-1 lg:gap-8 lg:p-8">
          <div className="rounded-xl bg-white p-4 shadow-xl">
            {content === '' ? (
              <div className="flex h-[200px] w-[200px] items-center justify-center text-slate-300">
                <QrCode size={64} />
              </div>
            ) : (
              <img src={address} alt="QR Code" className="h-auto max-w-[250px]" />
            )}
          </div>
          <button
            type="button"
            onClick={() => void download()}
            disabled={content === ''}
            className="flex items-center gap-2 rounded-xl bg-slate-900 px-8 py-3 font-bold text-white shadow-lg transition-colors hover:bg-slate-800 disabled:cursor-not-allowed disabled:opacity-50"
          >
            <Download size={18} />
            下载二维码
          </button>
        </div>
      </div>
    </div>
  );
}
