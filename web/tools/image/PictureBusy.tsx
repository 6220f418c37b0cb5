import type { ReactElement } from 'react';

/**
 * Stands where an image tool's picture goes while the picture is being made: a spinning ring over
 * `text`. Read out as a status.
 */
export function PictureBusy({ text = '处理中...', className = '' }: { text?: string; className?: string }): ReactElement {
  return (
    <div role="status" data-testid="picture-busy" className={`flex flex-col items-center gap-3 text-sm text-slate-500 ${className}`}>
      <div className="h-8 w-8 animate-spin rounded-full border-4 border-blue-200 border-t-blue-600" />
      {text}
    </div>
  );
}

/** What a picture tool shows from a pick until the new picture is shown. */
export const PICTURE_LOADING = '图片读取中...';
