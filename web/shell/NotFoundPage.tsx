import type { ReactElement } from 'react';
import { Compass, House } from './icons';

/** Shown in the content area for a view id that names no tool; "返回首页" calls `onBack`. */
export function NotFoundPage({ onBack }: { onBack: () => void }): ReactElement {
  return (
    <div className="relative flex h-full w-full flex-col items-center justify-center overflow-hidden bg-slate-50 p-8">
      <div className="pointer-events-none absolute inset-0 flex items-center justify-center opacity-[0.03]">
        <Compass size={400} />
      </div>
      <div className="relative flex flex-col items-center">
        <div className="select-none text-[12rem] font-bold leading-none text-slate-200">404</div>
        <div className="absolute top-1/2 w-80 -translate-y-1/2 rounded-2xl bg-white/80 p-6 text-center shadow-lg backdrop-blur-sm">
          <h2 className="mb-2 text-xl font-bold text-slate-800">页面未找到</h2>
          <p className="mb-6 text-sm text-slate-500">
            抱歉，您访问的页面似乎已经迷失在数字宇宙中，或者该功能暂时无法使用。
          </p>
          <button
            type="button"
            onClick={onBack}
            className="inline-flex items-center gap-2 rounded-xl bg-slate-900 px-6 py-3 font-medium text-white shadow-md transition-all hover:-translate-y-1 hover:shadow-xl"
          >
            <House size={18} />
            返回首页
          </button>
        </div>
      </div>
      <div className="absolute bottom-8 font-mono text-xs text-slate-400">Error Code: PAGE_NOT_FOUND</div>
    </div>
  );
}
