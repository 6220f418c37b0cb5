import { lazy, Suspense, useState, type ComponentType, type ReactElement } from 'react';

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

/** A view whose module loads on demand; `preload` fetches it ahead of its first display. */
export interface LoadableView {
  (): ReactElement;
  /** Loads the module once; later calls share that load (a failed load is tried again next time). */
  preload(): Promise<void>;
  /** Whether the module is loaded, so that the view draws in the render that mounts it. */
  isLoaded(): boolean;
}

/**
 * A view that loads its module on first display behind a suspense boundary showing `LoadingFallback`.
 * Once the module is loaded (displayed before or fetched by `preload`), a view mounted afresh draws it in
 * the same render, without suspending: the boundary then never shows its fallback.
 */
export function loadableView(load: () => Promise<{ default: ComponentType }>): LoadableView {
  let loaded: ComponentType | undefined;
  let loading: Promise<void> | undefined;
  const preload = (): Promise<void> => {
    loading ??= load().then(
      (module) => {
        loaded = module.default;
      },
      (error: unknown) => {
        loading = undefined;
        throw error;
      },
    );
    return loading;
  };
  const Lazy = lazy(async () => {
    await preload();
    return { default: loaded! };
  });

  function LoadedView(): ReactElement {
    // Chosen once per mount, so that the module arriving later never swaps the subtree (and its state).
    const [Ready] = useState(() => loaded);
    return <Suspense fallback={<LoadingFallback />}>{Ready ? <Ready /> : <Lazy />}</Suspense>;
  }
  return Object.assign(LoadedView, { preload, isLoaded: () => loaded !== undefined });
}
