// Every visible text, tooltip, placeholder and label of every view follows
// Spanish (the walk is in language-walk.js; each language has its own file so
// a run stays short: languages.test.js and languages-de/es/nl.test.js).
import { test, after } from 'node:test';
import { makeTestHome } from './webdriver.js';
import { walkLanguages } from './language-walk.js';

const home = makeTestHome();
after(() => home.remove());

test('every visible text, tooltip, placeholder and label follows Spanish', { timeout: 540000 }, async () => {
  await walkLanguages(home, ['es']);
});
