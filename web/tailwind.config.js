/** @type {import('tailwindcss').Config} */
export default {
  content: ['./index.html', './shell/**/*.{ts,tsx}', './tools/**/*.{ts,tsx}'],
  theme: {
    extend: {
      colors: {
        primary: '#3b82f6',
        secondary: '#6366f1',
      },
    },
    // Tailwind's own stacks, less the faces only macOS and Windows have (each name costs time, see
    // shell/fonts.ts), with the Simplified Chinese faces of the Noto CJK package before each generic family. The monospace stack ends in
    // faces that are installed and clear to read: on Linux "Courier New" stands for a thin Courier clone,
    // so it gives way to DejaVu Sans Mono.
    fontFamily: {
      sans: ['system-ui', '"Noto Sans CJK SC"', 'sans-serif', '"Noto Color Emoji"'],
      serif: ['Georgia', 'Cambria', '"Times New Roman"', 'Times', '"Noto Serif CJK SC"', 'serif'],
      mono: ['"Liberation Mono"', '"DejaVu Sans Mono"', '"Noto Sans Mono CJK SC"', 'monospace'],
    },
  },
  plugins: [],
};
