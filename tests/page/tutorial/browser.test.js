// The lesson browser in the page's markup: the record of finished lessons in
// local storage (whatever was stored there), the language rule of the lesson
// texts, the list and lesson page, and the tour card's buttons and overlay.
import { test, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { loadPage, pagePath } from '../shell/page-fixture.js';
import { resetHooks, provide } from '../../../page/js/shell/hooks.js';
import { setCurrentLanguage } from '../../../page/js/shell/i18n.js';
import { lessonText } from '../../../page/js/tutorial/lesson-text.js';
import {
  PROGRESS_KEY, _tutLoadProgress, _tutMarkDone, _tutIsDone, _tutRenderDialog, _tutShowLesson,
  openTutorialDialog, _initTutorialEvents, difficultyLabel,
} from '../../../page/js/tutorial/browser.js';
import { freshAreas } from '../support/fresh-areas.js';
import { installFakeNative } from '../support/fake-native.js';

let page;
let doc;
const $ = (id) => doc.getElementById(id);
let calls;
let tour;

before(() => {
  page = loadPage();
  doc = page.document;
  page.window.eval(readFileSync(pagePath('tutorial-data.js'), 'utf8'));
  globalThis.TUTORIAL_DATA = page.window.TUTORIAL_DATA;
  _initTutorialEvents();
});
after(() => {
  delete globalThis.TUTORIAL_DATA;
  resetHooks();
  page.restore();
});
beforeEach(() => {
  resetHooks();
  calls = [];
  tour = { active: false, step: 0, count: 0, interactive: false, allowOverlayClose: true };
  const record = (name) => (...args) => { calls.push([name, ...args]); };
  provide({
    _tourStart: record('_tourStart'), _tourShowStep: record('_tourShowStep'), _tourEnd: record('_tourEnd'),
    _tourRequestPlacement: record('_tourRequestPlacement'), _tourState: () => tour,
  });
  localStorage.clear();
  freshAreas();
  setCurrentLanguage('en');
  if ($('tutorial-dialog').open) $('tutorial-dialog').close();
});

const stored = () => JSON.parse(localStorage.getItem(PROGRESS_KEY));

test('the stored record: anything but an object of lessons counts as no progress, and a mark always lands', () => {
  const cases = [
    ['nothing stored', null, {}],
    ['not JSON', '{"first-program": {"completed": tr', {}],
    ['null', 'null', {}],
    ['a number', '42', {}],
    ['a list', '[{"completed": true}]', {}],
    ['a text', '"first-program"', {}],
    ['a valid record', '{"app-tour": {"completed": true}}', { 'app-tour': { completed: true } }],
    ['an entry of another shape', '{"first-program": 7, "app-tour": {"completed": true, "seen": 3}}',
      { 'app-tour': { completed: true, seen: 3 } }],
  ];
  for (const [name, text, keptBefore] of cases) {
    localStorage.clear();
    if (text !== null) localStorage.setItem(PROGRESS_KEY, text);
    _tutLoadProgress();
    assert.equal(_tutIsDone('app-tour'), keptBefore['app-tour']?.completed === true, name);
    assert.doesNotThrow(() => _tutMarkDone('first-program'), name);
    assert.deepEqual(stored(), { ...keptBefore, 'first-program': { completed: true } }, name);
    assert.equal(_tutIsDone('first-program'), true, name);
  }
});

test('marks add up, survive a reload and are never cleared', () => {
  _tutLoadProgress();
  _tutMarkDone('loops');
  _tutMarkDone('sprites');
  _tutMarkDone('loops');
  freshAreas();
  _tutLoadProgress();
  _tutRenderDialog();
  _tutShowLesson('loops');
  assert.deepEqual(stored(), { loops: { completed: true }, sprites: { completed: true } });
  assert.equal(_tutIsDone('loops') && _tutIsDone('sprites'), true);
  // odd ids are ignored rather than stored
  for (const id of ['', null, 17]) _tutMarkDone(id);
  assert.deepEqual(Object.keys(stored()), ['loops', 'sprites']);
});

test('a storage that refuses to write keeps the mark in memory', () => {
  const proto = page.window.Storage.prototype;
  const setItem = proto.setItem;
  const errors = [];
  const savedError = console.error;
  console.error = (...args) => errors.push(args);
  proto.setItem = () => { throw new Error('quota'); };
  try {
    _tutMarkDone('registers');
    assert.equal(_tutIsDone('registers'), true);
    assert.equal(errors.length, 1);
  } finally {
    proto.setItem = setItem;
    console.error = savedError;
  }
});

test('language rule: own field in Spanish, German, Dutch when filled, else English; Hungarian always its own', () => {
  const record = { titleHu: '', titleEn: 'Loops', titleEs: 'Bucles', titleDe: '   ', titleNl: undefined, descNl: 5, descEn: 'About loops' };
  const cases = [
    ['hu', 'title', ''],
    ['en', 'title', 'Loops'],
    ['es', 'title', 'Bucles'],
    ['de', 'title', '   '],
    ['nl', 'title', 'Loops'],
    ['nl', 'desc', 'About loops'],
    ['hu', 'desc', ''],
    ['fr', 'title', 'Loops'],
  ];
  for (const [lang, field, want] of cases) assert.equal(lessonText(record, field, lang), want, `${lang} ${field}`);
  assert.equal(lessonText(null, 'title', 'en'), '');
});

test('difficulty badges read the fixed words of each language', () => {
  const cases = [[0, 'hu', 'Tour'], [1, 'hu', 'Kezdő (1/3)'], [2, 'de', 'Mittel (2/3)'], [3, 'es', 'Avanzado (3/3)'],
    [2, 'nl', 'Gemiddeld (2/3)'], [1, 'en', 'Beginner (1/3)'], [4, 'en', ''], ['2', 'en', '']];
  for (const [level, lang, want] of cases) assert.equal(difficultyLabel(level, lang), want, `${level} ${lang}`);
});

const listButtons = () => [...$('tutorial-lesson-list').querySelectorAll('.tutorial-lesson-btn')];
const shownLesson = () => $('tutorial-lesson-content');

test('opening: Tour first, Featured never, the first tour selected with its Start button focused', () => {
  openTutorialDialog();
  assert.equal($('tutorial-dialog').open, true);
  const headings = [...$('tutorial-lesson-list').querySelectorAll('.tutorial-category-label')].map((h) => h.textContent);
  assert.deepEqual(headings, ['Tour', 'Beginners', 'Fundamentals', 'Advanced']);
  assert.equal(listButtons().length, 16);
  const selected = listButtons().filter((b) => b.classList.contains('selected'));
  assert.deepEqual(selected.map((b) => b.dataset.lessonId), ['app-tour']);
  assert.equal(shownLesson().querySelector('.tutorial-lesson-heading').textContent, 'Explore the Application');
  assert.equal(doc.activeElement, shownLesson().querySelector('.tutorial-start-tour'));
  assert.equal(shownLesson().querySelector('.tutorial-badge').textContent, 'Tour');
});

test('a lesson page: Start only for tours and interactive lessons, a load button per sample step', () => {
  _tutRenderDialog();
  const cases = [
    ['first-program', false, [[3, 'basic-colors']], 'Beginner (1/3)'],
    ['guided-first-text', true, [], 'Tour'],
    ['setup-emulators-tour', true, [], 'Tour'],
    ['irq-raster', false, [[3, 'irq-demo']], 'Advanced (3/3)'],
  ];
  for (const [id, startable, samples, badge] of cases) {
    listButtons().find((b) => b.dataset.lessonId === id).click();
    const content = shownLesson();
    assert.equal(!!content.querySelector('.tutorial-start-tour'), startable, id);
    const steps = [...content.querySelectorAll('.tutorial-step')];
    const offered = steps.map((s, i) => [i + 1, s.querySelector('.tutorial-load-sample')?.dataset.sample])
      .filter(([, s]) => s);
    assert.deepEqual(offered, samples, id);
    assert.equal(content.querySelector('.tutorial-badge').textContent, badge, id);
  }
  listButtons().find((b) => b.dataset.lessonId === 'first-program').click();
  assert.equal(shownLesson().querySelectorAll('.tutorial-step')[2].querySelector('.tutorial-load-sample').textContent,
    'Load Sample Program');
});

test('Start closes the browser and starts the tour with the steps, the id and the interactive flag', () => {
  for (const [id, interactive] of [['app-tour', false], ['guided-first-text', true]]) {
    calls = [];
    openTutorialDialog();
    listButtons().find((b) => b.dataset.lessonId === id).click();
    shownLesson().querySelector('.tutorial-start-tour').click();
    assert.equal($('tutorial-dialog').open, false);
    assert.equal(calls.length, 1);
    const [name, steps, lessonId, flag] = calls[0];
    assert.deepEqual([name, steps.length, lessonId, flag],
      ['_tourStart', globalThis.TUTORIAL_DATA.lessons.find((l) => l.id === id).steps.length, id, interactive]);
  }
});

test('Load Sample Program loads its sample and closes the browser', async () => {
  // the host is asked for the sample; its refusal leaves the document as it was
  const host = installFakeNative(page.window, { load_sample: { ok: false, error: 'not here' } });
  openTutorialDialog();
  listButtons().find((b) => b.dataset.lessonId === 'sprites').click();
  shownLesson().querySelector('.tutorial-load-sample').click();
  await new Promise((resolve) => setTimeout(resolve, 0));
  assert.deepEqual(host.calls.map(({ cmd, args }) => [cmd, args?.sampleName]), [['load_sample', 'sprite-macro-demo']]);
  assert.equal($('tutorial-dialog').open, false);
});

test('Mark as Completed: a tick in the list, Done on the button, the lesson stays selected', () => {
  openTutorialDialog();
  listButtons().find((b) => b.dataset.lessonId === 'loops').click();
  const mark = shownLesson().querySelector('.tutorial-mark-done');
  assert.equal(mark.textContent, 'Mark as Completed');
  mark.click();
  const button = listButtons().find((b) => b.dataset.lessonId === 'loops');
  assert.equal(button.querySelector('.tutorial-check')?.textContent, '✓');
  assert.equal(button.classList.contains('completed'), true);
  assert.equal(button.classList.contains('selected'), true);
  assert.equal(shownLesson().querySelector('.tutorial-mark-done').textContent, 'Done');
  assert.equal(shownLesson().querySelector('.tutorial-lesson-heading').textContent, 'Loops and Jumps');
  assert.deepEqual(stored(), { loops: { completed: true } });
  assert.equal(listButtons().filter((b) => b.querySelector('.tutorial-check')).length, 1);
});

test('texts of the data are set as text, never as markup; Dutch falls back to English', () => {
  const saved = globalThis.TUTORIAL_DATA;
  globalThis.TUTORIAL_DATA = {
    categories: [{ id: 'c', labelEn: '<i>Cat</i>', labelNl: '' }, { id: 'empty', labelEn: 'Empty' }],
    lessons: [{
      id: 'x', category: 'c', type: 'lesson', difficulty: 1, titleEn: '<b>Bold</b>', titleNl: '', descEn: 'a & b',
      steps: [{ titleEn: '<img src=x onerror=alert(1)>', descEn: 'line 1\nline 2', descNl: 'regel 1\nregel 2' }],
    }],
  };
  try {
    setCurrentLanguage('nl');
    _tutRenderDialog();
    assert.equal($('tutorial-lesson-list').querySelector('.tutorial-category-label').textContent, '<i>Cat</i>');
    assert.equal(listButtons().length, 1);
    const content = shownLesson();
    assert.equal(content.querySelector('.tutorial-lesson-heading').textContent, '<b>Bold</b>');
    assert.equal(content.querySelector('img, b, i'), null);
    assert.equal(content.querySelector('.tutorial-step-body').textContent, 'regel 1\nregel 2');
    assert.equal(content.querySelector('.tutorial-badge').textContent, 'Beginner (1/3)');
  } finally {
    globalThis.TUTORIAL_DATA = saved;
  }
});

test('without lesson data the browser shows the hint and no lessons', () => {
  for (const broken of [undefined, null, 5, { categories: 'x', lessons: {} }, { categories: [null], lessons: [7, null] }]) {
    const saved = globalThis.TUTORIAL_DATA;
    globalThis.TUTORIAL_DATA = broken;
    try {
      assert.doesNotThrow(() => openTutorialDialog());
      assert.equal(listButtons().length, 0);
      assert.equal($('tutorial-select-hint').textContent, 'Select a lesson from the list');
    } finally {
      globalThis.TUTORIAL_DATA = saved;
      $('tutorial-dialog').close();
    }
  }
});

test('tour card buttons and overlay', () => {
  const click = (id) => $(id).dispatchEvent(new page.window.MouseEvent('click', { bubbles: true }));
  const cases = [
    ['Next in the middle', { step: 2, count: 9 }, 'tour-next', [['_tourShowStep', 3]], false],
    ['Finish of an ordinary tour reopens the browser', { step: 8, count: 9 }, 'tour-next', [['_tourEnd']], true],
    ['Finish of an interactive tour does not', { step: 27, count: 28, interactive: true }, 'tour-next', [['_tourEnd']], false],
    ['Prev', { step: 3, count: 9 }, 'tour-prev', [['_tourShowStep', 2]], false],
    ['Prev at the first step', { step: 0, count: 9 }, 'tour-prev', [], false],
    ['Skip', { step: 0, count: 9 }, 'tour-skip', [['_tourEnd']], false],
    ['an overlay click', { step: 4, count: 9 }, 'tour-overlay', [['_tourEnd']], false],
    ['an overlay click while the menu is held', { step: 7, count: 9, allowOverlayClose: false }, 'tour-overlay', [], false],
    ['a click on the card itself', { step: 4, count: 9 }, 'tour-card-title', [], false],
    ['no tour running', { active: false, step: 0, count: 9 }, 'tour-next', [], false],
  ];
  for (const [name, state, button, want, reopened] of cases) {
    tour = { active: true, interactive: false, allowOverlayClose: true, ...state };
    calls = [];
    if ($('tutorial-dialog').open) $('tutorial-dialog').close();
    click(button);
    assert.deepEqual(calls, want, name);
    assert.equal($('tutorial-dialog').open, reopened, name);
  }
});

test('a scroll anywhere or a resize asks the running tour for a new placement', () => {
  const list = doc.createElement('div');
  doc.body.append(list);
  for (const [active, want] of [[true, 2], [false, 0]]) {
    tour = { ...tour, active };
    calls = [];
    list.dispatchEvent(new page.window.Event('scroll'));
    page.window.dispatchEvent(new page.window.Event('resize'));
    assert.equal(calls.filter(([n]) => n === '_tourRequestPlacement').length, want);
  }
  list.remove();
});
