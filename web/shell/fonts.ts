/**
 * The page's font faces for Chinese. With no Chinese face named, the system's fallback picks whichever CJK
 * face it prefers for the locale, under the C locale the Japanese one, and characters such as 骨 and 角
 * take their Japanese shapes. Naming the Simplified Chinese faces of the installed Noto CJK package
 * before each generic family keeps Chinese text in Simplified Chinese shapes; faces named earlier still
 * draw the Latin text. index.html (the page's text) and tailwind.config.js (the font-sans, font-serif
 * and font-mono stacks) name the same faces.
 *
 * The stacks name only faces a Linux system can have, under their own names or as fontconfig's aliases
 * (Arial and Times stand for Liberation Sans and Serif, Cambria for Caladea): the first time text is laid
 * out in a size and weight, the engine asks fontconfig for each name of the stack in turn up to the face
 * that draws it, and a name that is not installed costs as much as one that is, about a hundred font
 * matches, as it works out which families the name stands for. A macOS or Windows face never matches
 * here, yet made the monospace stack's first line in a size three times as slow to lay out.
 */
export const simplifiedChineseFaces = {
  sans: '"Noto Sans CJK SC"',
  serif: '"Noto Serif CJK SC"',
  mono: '"Noto Sans Mono CJK SC"',
} as const;

/**
 * The CSS font-family for text the image tools draw on a canvas: the page's own text stack, so that text
 * drawn into a picture looks like the page's. Use it as `${size}px ${canvasFontFamily}` in `ctx.font`.
 */
export const canvasFontFamily = `Roboto, Arial, ${simplifiedChineseFaces.sans}, sans-serif`;
