// Every visible text, tooltip, placeholder and label of every view follows
// Hungarian and German (the walk is in language-walk.js; Spanish and Dutch
// are walked by languages-es-nl.test.js, so each run stays short).
import { test, after } from 'node:test';
import { makeTestHome } from './webdriver.js';
import { walkLanguages } from './language-walk.js';

const home = makeTestHome();
after(() => home.remove());

test('every visible text, tooltip, placeholder and label follows Hungarian and German', { timeout: 280000 }, async () => {
  await walkLanguages(home, ['hu', 'de']);
});
