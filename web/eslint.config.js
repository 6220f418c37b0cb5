// ESLint over the front end, the benchmarks and the host's page scripts, run from the project's root:
//   web/node_modules/.bin/eslint --config web/eslint.config.js --max-warnings 0 web bench shell
import { dirname } from 'node:path';
import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const web = import.meta.dirname;
const root = dirname(web);

export default tseslint.config(
  { basePath: root, ignores: ['build/**', 'web/dist/**', '**/node_modules/**'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
  },
  {
    // The host's page scripts: classic scripts run in the page, with the browser's globals only.
    basePath: root,
    files: ['shell/**/*.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
  },
  {
    // The React code: the shell, the tools and the helpers of their unit tests.
    basePath: web,
    files: ['{shell,tools,testing}/**/*.{ts,tsx}'],
    extends: [reactHooks.configs.flat.recommended],
    rules: {
      'react-hooks/exhaustive-deps': 'error',
      // Switched off: three of the rules the plugin adds for the React Compiler, which this project does not
      // use; what they report here is deliberate.
      // - refs: the "newest value" ref written during render (`latest.current = props`), through which the
      //   drag, picker and loader handlers read the newest props without being made anew.
      'react-hooks/refs': 'off',
      // - set-state-in-effect: state set from what was committed: the first nicknames right after the first
      //   frame, an object URL made for a blob and revoked with it, a result dropped when its input goes.
      'react-hooks/set-state-in-effect': 'off',
      // - immutability: a callback handed to a hook that names a value declared on the next line (the crop
      //   views end a drag when the picture is resized); it runs only after render.
      'react-hooks/immutability': 'off',
    },
  },
);
