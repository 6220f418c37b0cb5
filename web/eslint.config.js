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
    // Every rule of the plugin is on; a site that must be exempted says so at its line, naming the rule
    // and giving its reason (`// eslint-disable-next-line react-hooks/refs -- why`).
    extends: [reactHooks.configs.flat.recommended],
    rules: {
      'react-hooks/exhaustive-deps': 'error',
    },
  },
  {
    // Unit tests check what happens, not how soon: no time limit of their own on a test or a wait; the one
    // catch-all is in web/testing/unitWaits.ts.
    basePath: web,
    files: ['{shell,tools,testing}/**/*.test.{ts,tsx}'],
    rules: {
      'no-restricted-syntax': [
        'error',
        ...[
          'CallExpression > ObjectExpression > Property[key.name=/^(timeout|testTimeout|hookTimeout)$/]',
          'CallExpression[callee.object.name="vi"][callee.property.name=/^wait(For|Until)$/][arguments.1.type="Literal"]',
          'CallExpression[callee.name=/^(it|test|describe)$/][arguments.length>2]',
          'CallExpression[callee.object.name=/^(it|test|describe)$/][arguments.length>2]',
          'CallExpression[callee.callee.object.name=/^(it|test|describe)$/][arguments.length>2]',
        ].map((selector) => ({
          selector,
          message: 'A unit test checks what happens, not how soon: no time limit of its own (web/testing/unitWaits.ts).',
        })),
      ],
    },
  },
);
