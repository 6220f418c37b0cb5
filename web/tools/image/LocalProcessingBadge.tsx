import type { ReactElement } from 'react';
import { ShieldCheck } from '../../shell/icons';

export const LOCAL_PROCESSING_TEXT = '本地处理，不上传服务器';

interface LocalProcessingBadgeProps {
  /** The line's text; the image tools' common one unless given. */
  text?: string;
  /** Shows the line inside a white rounded pill with a thin border and a light shadow. */
  pill?: boolean;
  /** Extra classes for the outer line, such as its distance from the view above it. */
  className?: string;
}

/** The centred line at the foot of an image tool that says the picture never leaves the computer. */
export function LocalProcessingBadge({ text = LOCAL_PROCESSING_TEXT, pill = false, className = '' }: LocalProcessingBadgeProps): ReactElement {
  const line = (
    <span className="flex items-center justify-center gap-1.5">
      <ShieldCheck size={12} className="text-green-500" />
      <span className="text-[10px] text-slate-400">{text}</span>
    </span>
  );
  return (
    <div className={`flex justify-center ${className}`} data-testid="local-processing-badge">
      {pill ? <span className="rounded-full border border-slate-200 bg-white px-3 py-1 shadow-sm">{line}</span> : line}
    </div>
  );
}
