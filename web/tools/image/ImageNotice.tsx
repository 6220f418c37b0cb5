import type { ReactElement } from 'react';

/** A short note inside an image tool about files it could not use. */
export function ImageNotice({ text, className = '' }: { text: string; className?: string }): ReactElement {
  return (
    <p role="alert" className={`whitespace-pre-line rounded-lg border border-red-100 bg-red-50 px-3 py-2 text-sm text-red-600 ${className}`}>
      {text}
    </p>
  );
}
