import type { PinyinOf } from './TextPinyin.logic';

let loaded: PinyinOf | undefined;
let loading: Promise<PinyinOf> | undefined;

/**
 * Loads the converter with its dictionary, a module of its own that is most of the tool's code: fetched
 * and run with the view, it made the tool's first open after start three times as slow as its second.
 * The view loads it once it is on screen. Later calls share the load; a failed load is tried again on
 * the next call.
 */
export function loadPinyin(): Promise<PinyinOf> {
  loading ??= import('pinyin-pro').then(
    (library) => (loaded = library.pinyin),
    (error: unknown) => {
      loading = undefined;
      throw error;
    },
  );
  return loading;
}

/** The converter if it is loaded, so that a view mounted after the load converts from its first render. */
export function loadedPinyin(): PinyinOf | undefined {
  return loaded;
}
