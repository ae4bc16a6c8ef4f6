// Why an outside program cannot be started, as the host finds it (a file that
// is no program, a script whose interpreter is missing, a c1541 beside VICE
// that is a folder): said in the interface language with the file named,
// never as the system's own English error text.
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './page-fixture.js';
import { installFakeNative } from '../support/fake-native.js';
import { resetHooks } from '../../../page/js/shell/hooks.js';
import { pageState, resetPageState, toolProblemText } from '../../../page/js/shell/page-state.js';
import { updateVicePathPreview, chooseViceExecutable } from '../../../page/js/shell/settings-dialog.js';
import { setCurrentLanguage, LANGUAGES } from '../../../page/js/shell/i18n.js';
import { freshAreas } from '../support/fresh-areas.js';

let page;
afterEach(() => {
  setCurrentLanguage('en');
  page?.restore();
  page = null;
  resetHooks();
  resetPageState();
  freshAreas();
});

// every reason the host gives, with the fields it sends along
const PROBLEMS = [
  { tool: 'VICE', path: '/opt/vice/x64sc.txt', reason: 'notAProgram' },
  { tool: 'VICE', path: '/opt/vice/x64sc', reason: 'otherMachine' },
  { tool: 'RetroDebugger', path: '/opt/rd/run.sh', reason: 'interpreterMissing', interpreter: '/usr/bin/python9' },
  { tool: 'Exomizer', path: '/opt/exo/run.sh', reason: 'interpreterNotAProgram', interpreter: '/opt/exo/lib' },
  { tool: 'VICE', path: '/opt/vice/x64sc', reason: 'startFailed', detail: 'Argument list too long (os error 7)' },
  { tool: 'c1541', path: '/opt/vice/c1541', reason: 'notAFile' },
  { tool: 'c1541', path: '/opt/vice/c1541', reason: 'missing' },
];

test('every reason is said in every language, naming the file and what it needs', () => {
  page = loadPage();
  for (const lang of LANGUAGES) {
    setCurrentLanguage(lang);
    for (const problem of PROBLEMS) {
      const text = toolProblemText(problem);
      const where = `${lang} ${problem.reason} ${problem.tool}`;
      assert.ok(text, where);
      assert.ok(text.includes(problem.path), `${where}: ${text}`);
      if (problem.interpreter) assert.ok(text.includes(problem.interpreter), `${where}: ${text}`);
      assert.doesNotMatch(text, /\{\w+\}|undefined/, where);
      // the system's words appear only where nothing better is known
      if (problem.reason !== 'startFailed') assert.doesNotMatch(text, /os error/, where);
      // c1541 is not chosen on its own: the text says where it comes from
      assert.equal(/VICE/.test(text), problem.tool !== 'RetroDebugger' && problem.tool !== 'Exomizer', where);
      if (lang !== 'en') {
        setCurrentLanguage('en');
        const english = toolProblemText(problem);
        setCurrentLanguage(lang);
        assert.notEqual(text, english, where);
      }
    }
  }
  assert.equal(toolProblemText({ tool: 'VICE', path: '/x', reason: 'somethingNew' }), null);
});

test('choosing a script whose interpreter is missing keeps the old program and says why in Dutch', async () => {
  page = loadPage();
  const problem = { tool: 'VICE', path: '/home/ik/x64sc', reason: 'interpreterMissing', interpreter: '/usr/bin/python9' };
  installFakeNative(page.window, {
    choose_vice_executable: { canceled: true, error: 'VICE cannot be started: …', toolProblem: problem },
  });
  updateVicePathPreview('/old/x64sc');
  setCurrentLanguage('nl');
  await chooseViceExecutable();
  assert.equal(pageState.vicePath, '/old/x64sc');
  assert.equal(page.document.getElementById('emulator-status').textContent,
    'VICE kan niet starten: het script /home/ik/x64sc wordt uitgevoerd door /usr/bin/python9, dat er niet is. '
    + 'Installeer het of kies een ander programma in Instellingen.');
});
