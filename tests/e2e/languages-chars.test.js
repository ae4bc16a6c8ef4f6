// Every visible text, tooltip, placeholder and label of the character ROM viewer, the character editors and the screen map editor follows each
// language of the interface (the walk and its groups of views are in language-walk.js).
import { test, after } from 'node:test';
import { makeTestHome } from './webdriver.js';
import { walkLanguages } from './language-walk.js';

const home = makeTestHome();
after(() => home.remove());

test('every visible text, tooltip, placeholder and label of the character ROM viewer, the character editors and the screen map editor follows each language', { timeout: 540000 }, async () => {
  await walkLanguages(home, 'chars');
});
