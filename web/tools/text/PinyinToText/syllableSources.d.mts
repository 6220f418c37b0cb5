export declare const ROW_KEYS: string[];
export declare const LISTED_ROWS: Record<string, string>;
export declare const SINGLE_ENTRY_ROWS: Record<string, string>;
export declare const LONG_ROW_LENGTHS: Record<string, number>;
export declare const THREE_ROW_CHARACTERS: Record<string, string[]>;
export declare const FIXED_PLACES: ReadonlyArray<{ key: string; character: string; index: number }>;
export declare function toRowKey(reading: string): string;
export declare function readingsOf(character: string): string[];
export declare function gb2312Levels(): Map<string, 1 | 2>;
