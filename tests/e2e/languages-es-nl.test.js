// Every visible text, tooltip, placeholder and label of every view follows
// Spanish and Dutch (the walk is in language-walk.js).
import { test, after } from 'node:test';
import { makeTestHome } from './webdriver.js';
import { walkLanguages } from './language-walk.js';

const home = makeTestHome();
after(() => home.remove());

test('every visible text, tooltip, placeholder and label follows Spanish and Dutch', { timeout: 280000 }, async () => {
  await walkLanguages(home, ['es', 'nl']);
});
