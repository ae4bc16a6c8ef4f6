import js from '@eslint/js';
import globals from 'globals';
import importX from 'eslint-plugin-import-x';

// Which page folder may import which. shell and model are the bottom (they
// may use each other), asm sits on them and the assembly text on asm, docs,
// views and gfx above, the editors' adapters (above the Orvane editor, whose
// adapter is among them) and the build, SID, curve and tutorial areas above those,
// the run area above the build area, and start-up (app) on top of everything.
const layer = (dir) => `./page/js/${dir}`;
const LAYERS = {
  shell: ['asm', 'text', 'docs', 'views', 'gfx', 'editors', 'orvane', 'build', 'run', 'sid', 'curves', 'tutorial', 'app'],
  model: ['asm', 'text', 'docs', 'views', 'gfx', 'editors', 'orvane', 'build', 'run', 'sid', 'curves', 'tutorial', 'app'],
  asm: ['text', 'docs', 'views', 'gfx', 'editors', 'orvane', 'build', 'run', 'sid', 'curves', 'tutorial', 'app'],
  text: ['docs', 'views', 'gfx', 'editors', 'orvane', 'build', 'run', 'sid', 'curves', 'tutorial', 'app'],
  docs: ['views', 'gfx', 'editors', 'orvane', 'build', 'run', 'sid', 'curves', 'tutorial', 'app'],
  views: ['docs', 'editors', 'orvane', 'build', 'run', 'sid', 'curves', 'tutorial', 'app'],
  gfx: ['docs', 'views', 'editors', 'orvane', 'build', 'run', 'sid', 'curves', 'tutorial', 'app'],
  editors: ['app'],
  orvane: ['editors', 'build', 'run', 'sid', 'app'],
  build: ['run', 'app'],
  run: ['app'],
  sid: ['app'],
  curves: ['app'],
  tutorial: ['app'],
};
const zones = Object.entries(LAYERS).map(([target, above]) => ({
  target: layer(target),
  from: above.map(layer),
  message: `page/js/${target} may not import a folder above it (see docs/architecture.md)`,
}));

export default [
  { ignores: ['node_modules/**', 'build*/**', 'page/lib/**'] },
  js.configs.recommended,
  {
    files: ['page/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.browser },
    },
    plugins: { 'import-x': importX },
    rules: {
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
      'import-x/no-cycle': 'error',
      'import-x/no-restricted-paths': ['error', { zones }],
    },
  },
  {
    // classic scripts loaded before the modules
    files: ['page/native-bridge.js', 'page/i18n.js', 'page/tutorial-data.js'],
    languageOptions: { sourceType: 'script' },
  },
  {
    files: ['tests/**/*.js', 'tests/**/*.mjs', '*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.node, ...globals.browser },
    },
    rules: {
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
    },
  },
];
