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
    // Tailwind's own stacks with the Simplified Chinese faces of the Noto CJK package before each generic
    // family (see shell/fonts.ts). The monospace stack ends in faces that are installed and clear to read:
    // on Linux "Courier New" stands for a thin Courier clone, so it gives way to DejaVu Sans Mono.
    fontFamily: {
      sans: [
        'ui-sans-serif',
        'system-ui',
        '"Noto Sans CJK SC"',
        'sans-serif',
        '"Apple Color Emoji"',
        '"Segoe UI Emoji"',
        '"Segoe UI Symbol"',
        '"Noto Color Emoji"',
      ],
      serif: ['ui-serif', 'Georgia', 'Cambria', '"Times New Roman"', 'Times', '"Noto Serif CJK SC"', 'serif'],
      mono: [
        'ui-monospace',
        'SFMono-Regular',
        'Menlo',
        'Monaco',
        'Consolas',
        '"Liberation Mono"',
        '"DejaVu Sans Mono"',
        '"Noto Sans Mono CJK SC"',
        'monospace',
      ],
    },
  },
  plugins: [],
};
