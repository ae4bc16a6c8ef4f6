// Every visible text, tooltip, placeholder and label of the SID editor and its player, and of
// the text and Orvane editors, follows each language of the interface (the walk and its groups of views are
// in language-walk.js). Both walks take one app, one after the other.
import { test } from 'node:test';
import { makeTestHome, shareOneApp } from './webdriver.js';
import { walkLanguages } from './language-walk.js';

const app = shareOneApp(makeTestHome());

test('every visible text, tooltip, placeholder and label of the SID editor and its player follows each language', { timeout: 540000 }, async () => {
  await walkLanguages(app.driver, 'sid');
});

test('every visible text, tooltip, placeholder and label of the text and Orvane editors follows each language', { timeout: 540000 }, async () => {
  await walkLanguages(app.driver, 'text');
});
