import { Suspense, type ComponentType, type ReactElement } from 'react';

/** The tool area's view while a tool's module loads: a spinning ring above "加载工具模块...". */
export function LoadingFallback(): ReactElement {
  // The tool area's height follows its content, so the fallback takes the area's visible height itself:
  // the window less the header (3.5 rem narrow, 4 rem wide) and the area's padding (2 × 1 rem, 2 × 2 rem).
  return (
    <div className="flex min-h-[calc(100vh-5.5rem)] w-full flex-col items-center justify-center p-8 text-gray-400 md:min-h-[calc(100vh-8rem)]">
      <div className="mb-4 h-10 w-10 animate-spin rounded-full border-4 border-blue-100 border-t-blue-500"></div>
      <p className="text-sm font-medium">加载工具模块...</p>
    </div>
  );
}

/** Wraps a lazily loaded view in a suspense boundary that shows `LoadingFallback` until it is ready. */
export function withLoadingFallback(View: ComponentType): () => ReactElement {
  function WithLoadingFallback(): ReactElement {
    return (
      <Suspense fallback={<LoadingFallback />}>
        <View />
      </Suspense>
    );
  }
  return WithLoadingFallback;
}
