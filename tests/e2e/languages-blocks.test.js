// Every visible text, tooltip, placeholder and label of the block editor, its menus and output views, and the questions about the document, and of
// the bitmap and sprite editors and the curve generator, follows each language of the interface (the walk and its groups of views are
// in language-walk.js). Both walks take one app, one after the other.
import { test } from 'node:test';
import { makeTestHome, shareOneApp } from './webdriver.js';
import { walkLanguages } from './language-walk.js';

const app = shareOneApp(makeTestHome());

test('every visible text, tooltip, placeholder and label of the block editor, its menus and output views, and the questions about the document follows each language', { timeout: 540000 }, async () => {
  await walkLanguages(app.driver, 'blocks');
});

test('every visible text, tooltip, placeholder and label of the bitmap and sprite editors and the curve generator follows each language', { timeout: 540000 }, async () => {
  await walkLanguages(app.driver, 'pictures');
});
