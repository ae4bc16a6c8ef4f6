// The lesson data file as the page loads it: the sixteen lessons with their
// categories, types, levels, step counts and samples; the fields of the three
// guided tours step by step; and the texts of every language: present, plain
// text, and in the first guided lesson naming what each waiting step expects.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const root = fileURLToPath(new URL('../../../', import.meta.url));

function loadData() {
  const window = {};
  vm.runInNewContext(readFileSync(`${root}page/tutorial-data.js`, 'utf8'), { window });
  // into this realm, so lists compare as lists
  return JSON.parse(JSON.stringify(window.TUTORIAL_DATA));
}
const data = loadData();
const lessonById = new Map(data.lessons.map((l) => [l.id, l]));
const LANGS = ['Hu', 'En', 'Es', 'De', 'Nl'];

test('the categories come in display order', () => {
  assert.deepEqual(data.categories.map((c) => c.id), ['featured', 'tour', 'basics', 'fundamentals', 'advanced']);
});

// id, category, type, interactive, difficulty, steps, {step number: sample}
const LESSONS = [
  ['guided-first-text', 'basics', 'lesson', true, 0, 28, {}],
  ['app-tour', 'tour', 'tour', false, 0, 9, {}],
  ['setup-emulators-tour', 'tour', 'tour', false, 0, 8, {}],
  ['first-program', 'basics', 'lesson', false, 1, 4, { 3: 'basic-colors' }],
  ['registers', 'basics', 'lesson', false, 1, 4, {}],
  ['loops', 'basics', 'lesson', false, 1, 4, { any: 'loop-demo' }],
  ['macros-intro', 'fundamentals', 'lesson', false, 2, 4, {}],
  ['text-macro', 'fundamentals', 'lesson', false, 2, 3, { any: 'text-demo' }],
  ['petscii-macro', 'fundamentals', 'lesson', false, 2, 3, { any: 'scroll-text-demo' }],
  ['loop-next-macro', 'fundamentals', 'lesson', false, 2, 3, { any: 'hello-loop-demo' }],
  ['org-macro', 'fundamentals', 'lesson', false, 1, 3, { any: 'basic-colors' }],
  ['label-macro', 'fundamentals', 'lesson', false, 1, 3, { any: 'label-border' }],
  ['table-macro', 'fundamentals', 'lesson', false, 2, 3, { any: 'hello-loop-demo' }],
  ['sprites', 'fundamentals', 'lesson', false, 2, 4, { any: 'sprite-macro-demo' }],
  ['sound-sid', 'advanced', 'lesson', false, 3, 3, { any: 'sid-demo' }],
  ['irq-raster', 'advanced', 'lesson', false, 3, 3, { any: 'irq-demo' }],
];

test('the sixteen lessons: order, category, type, level, steps and samples', () => {
  assert.deepEqual(data.lessons.map((l) => l.id), LESSONS.map((row) => row[0]));
  let total = 0;
  for (const [id, category, type, interactive, difficulty, steps, samples] of LESSONS) {
    const lesson = lessonById.get(id);
    assert.deepEqual([lesson.category, lesson.type, lesson.interactive === true, lesson.difficulty, lesson.steps.length],
      [category, type, interactive, difficulty, steps], id);
    total += lesson.steps.length;
    const offered = lesson.steps.map((s, i) => [i + 1, s.loadSample]).filter(([, s]) => s !== undefined);
    assert.deepEqual(offered.map(([, s]) => s), Object.values(samples), `${id}: the samples its steps offer`);
    for (const [at, name] of Object.entries(samples)) {
      if (at !== 'any') assert.equal(lesson.steps[Number(at) - 1].loadSample, name, `${id} step ${at}`);
    }
  }
  assert.equal(total, 89);
});

test('the English titles the lessons are known by', () => {
  const titles = {
    'guided-first-text': 'Build: Your First Text Program', 'app-tour': 'Explore the Application',
    'setup-emulators-tour': 'Setting Up VICE & RetroDebugger', 'first-program': 'Your First Program',
    registers: 'Registers and Data Movement', loops: 'Loops and Jumps', 'macros-intro': 'Introduction to Macros',
    'text-macro': 'TEXT Macro', 'petscii-macro': 'PETSCII Macro', 'loop-next-macro': 'LOOP / NEXT Macros',
    'org-macro': 'ORG Macro', 'label-macro': 'LABEL Macro', 'table-macro': 'TABLE Macro', sprites: 'Working with Sprites',
    'sound-sid': 'Sound — The SID Chip', 'irq-raster': 'IRQ and Raster Interrupt',
  };
  assert.deepEqual(Object.fromEntries(data.lessons.map((l) => [l.id, l.titleEn])), titles);
  assert.deepEqual(data.categories.map((c) => c.labelEn), ['Featured', 'Tour', 'Beginners', 'Fundamentals', 'Advanced']);
});

test('every sample a step offers is in the resource folder', () => {
  const names = data.lessons.flatMap((l) => l.steps).map((s) => s.loadSample).filter((s) => s !== undefined);
  assert.ok(names.length > 0);
  for (const name of names) {
    assert.match(name, /^[a-z0-9-]+$/);
    assert.ok(existsSync(`${root}resources/samples/${name}.json`), `${name}.json`);
  }
});

const TOUR_FIELDS = ['target', 'onEnterActionId', 'openMenu', 'positionDelay', 'centerCard',
  'advanceOnTargetClick', 'advanceOnTargetChange', 'advanceOnTargetInput', 'targetValue'];
// the tour fields a step carries, absent and false fields left out, a null target as absent
function tourFields(step) {
  return Object.fromEntries(TOUR_FIELDS.filter((k) => step[k] !== undefined && step[k] !== null && step[k] !== false)
    .map((k) => [k, step[k]]));
}

const pick = (targetValue, onEnterActionId) => ({ target: '#mnemonic-select', onEnterActionId, advanceOnTargetChange: true, targetValue });
const operand = (targetValue) => ({ target: '#operand-input', advanceOnTargetInput: true, targetValue });
const add = { target: '#add-selected', advanceOnTargetClick: true };
const SCRIPTS = {
  'guided-first-text': [
    { onEnterActionId: 'prepare-guided-color-text' },
    pick('SEI', 'prep-sei'), add,
    pick('LDA', 'prep-lda-black'), operand('00'), add,
    pick('STA', 'prep-sta-border'), operand('D020'), add,
    pick('STA', 'prep-sta-background'), operand('D021'), add,
    pick('JSR', 'prep-jsr-clearscreen'), operand('E544'), add,
    pick('TEXT', 'prep-text-hello-c64'), operand('hello c64'), add,
    pick('TEXT', 'prep-text-quorvel'), operand('quorvel'), add,
    pick('RTS', 'prep-rts-block'), add,
    { target: '[data-index="6"] .collapse-toggle', advanceOnTargetClick: true },
    { target: '[data-index="6"] .macro-grid' },
    { target: '[data-index="7"] .collapse-toggle', advanceOnTargetClick: true },
    { target: '[data-index="7"] .macro-grid' },
    { target: '#run-emulator' },
  ],
  'app-tour': [
    {}, { target: '.palette-panel' }, { target: '#category-select' }, { target: '#mnemonic-select' },
    { target: '#palette-list' }, { target: '.program-panel' }, { target: '.output-panel' },
    { target: '#sample-programs-group', openMenu: true }, { target: '#run-emulator' },
  ],
  'setup-emulators-tour': [
    {}, { target: '.control-menu-trigger' }, { target: '#hardware-settings-btn', openMenu: true },
    { target: '#choose-vice', onEnterActionId: 'open-settings-dialog', positionDelay: 300 },
    { target: '#vice-path' }, { target: '#choose-debugger' }, { target: '#debugger-path' },
    { centerCard: true, onEnterActionId: 'close-settings-dialog' },
  ],
};

test('the three tour scripts: targets, actions, advances and values step by step', () => {
  for (const [id, script] of Object.entries(SCRIPTS)) {
    const steps = lessonById.get(id).steps;
    assert.equal(steps.length, script.length, id);
    script.forEach((want, i) => assert.deepEqual(tourFields(steps[i]), want, `${id} step ${i + 1}`));
  }
});

test('ordinary lessons carry no tour fields', () => {
  for (const lesson of data.lessons.filter((l) => !SCRIPTS[l.id])) {
    lesson.steps.forEach((step, i) => assert.deepEqual(tourFields(step), {}, `${lesson.id} step ${i + 1}`));
  }
});

// tags, character entities, and the bold and code marks of wiki-style text
const MARKUP = /<\/?[a-z][a-z0-9-]*(\s[^<>]*)?\/?>|&(#\d+|#x[0-9a-f]+|[a-z]+);|\*\*|`/i;

function textsOf(sfx) {
  const out = data.categories.filter((c) => c.id !== 'featured' || c[`label${sfx}`] !== undefined)
    .map((c) => [`category ${c.id}`, c[`label${sfx}`]]);
  for (const l of data.lessons) {
    out.push([`${l.id} title`, l[`title${sfx}`]], [`${l.id} description`, l[`desc${sfx}`]]);
    l.steps.forEach((s, i) => out.push([`${l.id} step ${i + 1} title`, s[`title${sfx}`]],
      [`${l.id} step ${i + 1} body`, s[`desc${sfx}`]]));
  }
  return out;
}

for (const sfx of LANGS) {
  test(`every text in ${sfx} is filled in and plain`, () => {
    const empty = [];
    const marked = [];
    for (const [where, text] of textsOf(sfx)) {
      if (typeof text !== 'string' || text.trim() === '') empty.push(where);
      else if (MARKUP.test(text)) marked.push(`${where}: ${text.match(MARKUP)[0]}`);
    }
    assert.deepEqual(empty, [], `${empty.length} empty text(s)`);
    assert.deepEqual(marked, [], 'markup in the texts');
  });

  test(`the first guided lesson in ${sfx} names every value it waits for`, () => {
    const steps = lessonById.get('guided-first-text').steps;
    const missing = [];
    steps.forEach((step, i) => {
      if (step.targetValue && !String(step[`desc${sfx}`] ?? '').includes(step.targetValue)) {
        missing.push(`step ${i + 1} lacks "${step.targetValue}"`);
      }
    });
    // the two TEXT blocks' places: X 12 / Y 8, then X 8 / Y 10; the number stands next to its
    // field's name on either side ("X = 12", "12 in the X field"), with no other number between
    const names = (body, field, value) => new RegExp(
      `\\b${field}\\b[^0-9XY]{0,30}(?<![0-9])${value}(?![0-9])|(?<![0-9$])${value}(?![0-9])[^0-9XY]{0,30}\\b${field}\\b`).test(body);
    for (const [n, x, y] of [[25, 12, 8], [27, 8, 10]]) {
      const body = String(steps[n - 1][`desc${sfx}`] ?? '');
      if (!names(body, 'X', x)) missing.push(`step ${n} lacks X ${x}`);
      if (!names(body, 'Y', y)) missing.push(`step ${n} lacks Y ${y}`);
    }
    assert.deepEqual(missing, []);
  });
}
