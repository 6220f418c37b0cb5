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
  },
  plugins: [],
};
