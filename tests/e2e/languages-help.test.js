// Every visible text, tooltip, placeholder and label of the settings, the help and the tutorials, and of
// the character ROM viewer, the character editors and the screen map editor, follows each language of the interface (the walk and its groups of views are
// in language-walk.js). Both walks take one app, one after the other.
import { test } from 'node:test';
import { makeTestHome, shareOneApp } from './webdriver.js';
import { walkLanguages } from './language-walk.js';

const app = shareOneApp(makeTestHome());

test('every visible text, tooltip, placeholder and label of the settings, the help and the tutorials follows each language', { timeout: 540000 }, async () => {
  await walkLanguages(app.driver, 'help');
});

test('every visible text, tooltip, placeholder and label of the character ROM viewer, the character editors and the screen map editor follows each language', { timeout: 540000 }, async () => {
  await walkLanguages(app.driver, 'chars');
});
