// Lint for the console: recommended JavaScript, TypeScript and React hooks rules, plus the
// layer rules that keep the folders honest:
//   frame (src/frame) is below pages and main: it never imports src/pages or src/main;
//   pages (src/pages) never import src/main, and no page area imports another area
//     (src/pages/shared is the one folder every area may use);
//   the packages (packages/*) are libraries: they never import the application in src/;
//   no import cycles anywhere.
// Run: npm run lint (make test runs it as the "console lint" step).
import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import reactHooks from 'eslint-plugin-react-hooks';
import { importX } from 'eslint-plugin-import-x';
import { createTypeScriptImportResolver } from 'eslint-import-resolver-typescript';
import comments from '@eslint-community/eslint-plugin-eslint-comments/configs';
import globals from 'globals';

const PAGE_AREAS = ['supply', 'yield', 'finance', 'advertiser', 'ops'];

const layerZones = [
  {
    target: './src/frame',
    from: ['./src/pages', './src/main'],
    message: 'The frame sits below the pages and start-up code: pass what it needs in from above.',
  },
  {
    target: './src/pages',
    from: './src/main',
    message: 'Pages never reach into start-up code (src/main).',
  },
  {
    target: './packages',
    from: './src',
    message: 'Packages are libraries of their own: they never import the application in src/.',
  },
  ...PAGE_AREAS.map((area) => ({
    target: `./src/pages/${area}`,
    from: PAGE_AREAS.filter((other) => other !== area).map((other) => `./src/pages/${other}`),
    message: 'A page area never imports another area; move what both need to src/pages/shared.',
  })),
];

export default tseslint.config(
  { ignores: ['dist/**', 'node_modules/**', 'public/**', 'test-results/**'] },
  {
    linterOptions: {
      // A disable comment that no longer suppresses anything fails the lint.
      reportUnusedDisableDirectives: 'error',
    },
  },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  reactHooks.configs.flat.recommended,
  importX.flatConfigs.recommended,
  importX.flatConfigs.typescript,
  comments.recommended,
  {
    files: ['**/*.{ts,tsx,js,mjs}'],
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'module',
      globals: { ...globals.browser, ...globals.node },
    },
    settings: {
      'import-x/resolver-next': [createTypeScriptImportResolver({ project: './tsconfig.json' })],
    },
    rules: {
      'import-x/no-restricted-paths': ['error', { zones: layerZones }],
      'import-x/no-cycle': ['error', { ignoreExternal: true }],
      // Every disable comment says why: `// eslint-disable-next-line rule -- reason`.
      '@eslint-community/eslint-comments/require-description': ['error', { ignore: [] }],
      '@eslint-community/eslint-comments/no-unused-disable': 'error',
      // Unused names are already errors in TypeScript (noUnusedLocals, noUnusedParameters);
      // here only the `_name` convention for deliberately unused ones is allowed through.
      // TypeScript checks default and named imports itself; these import rules misread
      // `export =` typings (react) and the documented default imports of i18next and
      // react-hot-toast (`i18next.createInstance`, `toast(...)`).
      'import-x/default': 'off',
      'import-x/no-named-as-default': 'off',
      'import-x/no-named-as-default-member': 'off',
      // The console is not built with the React Compiler. These three of its diagnostics
      // flag patterns the code uses on purpose and that are correct without the compiler:
      // the latest-value ref (`ref.current = callback` during render, read in effects and
      // handlers), an effect that resets state when its inputs change before it starts
      // the async work for them, and "memoization could not be preserved" (compiler-only).
      'react-hooks/refs': 'off',
      'react-hooks/set-state-in-effect': 'off',
      'react-hooks/preserve-manual-memoization': 'off',
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_' },
      ],
    },
  },
);
