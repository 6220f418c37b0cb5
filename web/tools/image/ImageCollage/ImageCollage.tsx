import type { ReactElement } from 'react';

/** Stands in for the tool's view until the tool is built. */
export default function ImageCollage(): ReactElement {
  return (
    <div className="flex min-h-[12rem] items-center justify-center rounded-xl border border-dashed border-slate-300 bg-white p-8 text-center text-slate-500">
      该工具尚未完成，敬请期待。
    </div>
  );
}
