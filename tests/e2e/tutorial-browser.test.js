// The Tutorials browser in the real window, used as a newcomer would: it opens
// on the Tour category with "Explore the Application" selected and its Start
// button focused, never shows "Featured", every "Load Sample Program" loads its
// sample into the tab and that program builds, and a lesson marked completed
// keeps its tick after the app is started again with the same home.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { Driver, makeTestHome } from './webdriver.js';

const home = makeTestHome();
after(() => home.remove());
const artifacts = join(dirname(process.env.QUORVEL_BIN ?? 'build/host/quorvel'), 'e2e-artifacts');

const dialogOpen = (open) => `return document.getElementById("tutorial-dialog").open === ${open}`;

// what the browser shows: its category headings, the lesson buttons and the shown lesson
const BROWSER = `const content = document.getElementById('tutorial-lesson-content');
  const focused = document.activeElement;
  return {
    headings: [...document.querySelectorAll('#tutorial-lesson-list .tutorial-category-label')].map((h) => h.textContent),
    lessons: [...document.querySelectorAll('#tutorial-lesson-list .tutorial-lesson-btn')].map((b) => ({
      id: b.dataset.lessonId, text: b.textContent, selected: b.classList.contains('selected'),
      tick: b.querySelector('.tutorial-check')?.textContent ?? '' })),
    heading: content.querySelector('.tutorial-lesson-heading')?.textContent ?? '',
    start: content.querySelector('.tutorial-start-tour')?.textContent ?? null,
    startFocused: !!focused && focused === content.querySelector('.tutorial-start-tour'),
    samples: [...content.querySelectorAll('.tutorial-step')].map((s, i) => [i + 1, s.querySelector('.tutorial-load-sample')])
      .filter(([, b]) => b).map(([n, b]) => [n, b.dataset.sample, b.textContent]),
    mark: content.querySelector('.tutorial-mark-done')?.textContent ?? '',
  };`;

// the document after a load: the tab, the blocks with errors and the build's errors
const BUILT = `const done = arguments[arguments.length - 1];
  Promise.all([import('./js/model/state.js'), import('./js/docs/tabs.js'), import('./js/asm/prg.js'), import('./js/asm/layout.js'),
    import('./js/model/user-macros.js')]).then(([{ doc }, tabs, prg, layout, macros]) => {
    const built = prg.assembleProgramToPrg(layout.assemblyInputs(doc.program, macros.collectUserMacros(doc.program), {}));
    done({
      tab: tabs._getActiveTab().name, blocks: doc.program.length,
      errors: doc.program.filter((b) => b.validationError).map((b) => b.mnemonic + ': ' + b.validationError),
      build: built.ok ? '' : built.errors.map((e) => e.text).join(' / '), bytes: built.ok ? built.bytes.length : 0,
    });
  });`;

async function shot(driver, name) {
  mkdirSync(artifacts, { recursive: true });
  await driver.nextFrames();
  writeFileSync(join(artifacts, `tutorial-${name}.png`), await driver.screenshot());
}

async function openBrowser(driver) {
  await driver.waitFor('return !document.getElementById("control-menu").open');
  await driver.waitFor(dialogOpen(false));
  await driver.pointerClick('#tutorial-btn');
  await driver.waitFor(dialogOpen(true));
}

// a user scrolls the list or the lesson page until the control is in sight, then clicks it
async function reachAndClick(driver, css) {
  await driver.exec(`document.querySelector(${JSON.stringify(css)}).scrollIntoView({ block: 'center' }); return true;`);
  await driver.nextFrames();
  await driver.pointerClick(css);
}

const lessonButton = (id) => `#tutorial-lesson-list .tutorial-lesson-btn[data-lesson-id="${id}"]`;

test('the lesson browser: first view, lesson pages, every sample loads and builds, a mark survives a restart', async () => {
  let driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    await openBrowser(driver);
    let view = await driver.exec(BROWSER);
    assert.equal(view.headings[0], 'Tour');
    assert.ok(!view.headings.includes('Featured'), view.headings.join(', '));
    assert.deepEqual(view.lessons.filter((l) => l.selected).map((l) => l.id), ['app-tour']);
    assert.equal(view.heading, 'Explore the Application');
    assert.equal(view.start, 'Start Interactive Tour');
    assert.equal(view.startFocused, true, 'the Start button has the focus');
    assert.equal(view.lessons.length, 16);
    await shot(driver, 'browser-open');

    await reachAndClick(driver, lessonButton('first-program'));
    view = await driver.exec(BROWSER);
    assert.equal(view.heading, 'Your First Program');
    assert.equal(view.start, null, 'a plain lesson has no Start button');
    assert.deepEqual(view.samples, [[3, 'basic-colors', 'Load Sample Program']]);
    await shot(driver, 'first-program');

    // every lesson's sample buttons, in list order
    const offered = [];
    for (const lesson of view.lessons) {
      await reachAndClick(driver, lessonButton(lesson.id));
      for (const [step, sample] of (await driver.exec(BROWSER)).samples) offered.push([lesson.id, step, sample]);
    }
    assert.equal(offered.length, 11, JSON.stringify(offered));
    await driver.exec('document.getElementById("tutorial-dialog").close(); return true;');

    for (const [lesson, step, sample] of offered) {
      await openBrowser(driver);
      await reachAndClick(driver, lessonButton(lesson));
      await reachAndClick(driver, `#tutorial-lesson-content .tutorial-step:nth-child(${step}) .tutorial-load-sample`);
      await driver.waitFor(dialogOpen(false));
      await driver.waitFor(`return import('./js/docs/tabs.js').then((m) => m._getActiveTab()?.name === ${JSON.stringify(`${sample}.c64zk`)})`);
      // data files and include files arrive after the blocks: the build is asked until it settles
      let built = null;
      for (let tries = 0; tries < 40; tries += 1) {
        built = await driver.execAsync(BUILT);
        if (built.errors.length === 0 && built.build === '') break;
        await new Promise((r) => setTimeout(r, 100));
      }
      assert.deepEqual([built.tab, built.errors, built.build], [`${sample}.c64zk`, [], ''], `${lesson} step ${step}: ${sample}`);
      assert.ok(built.blocks > 1 && built.bytes > 0, `${sample}: ${built.blocks} blocks, ${built.bytes} bytes`);
      await shot(driver, `sample-${lesson}-${sample}`);
    }

    await openBrowser(driver);
    await reachAndClick(driver, lessonButton('loops'));
    assert.equal((await driver.exec(BROWSER)).mark, 'Mark as Completed');
    await reachAndClick(driver, '#tutorial-lesson-content .tutorial-mark-done');
    view = await driver.exec(BROWSER);
    assert.equal(view.mark, 'Done');
    assert.deepEqual(view.lessons.filter((l) => l.tick).map((l) => [l.id, l.tick, l.selected]), [['loops', '✓', true]]);
    await shot(driver, 'marked');
    assert.deepEqual(driver.consoleErrors(), []);
  } finally {
    await driver.stop();
  }

  // the same home again: the tick and the Done button are still there
  driver = await Driver.start({ env: home.env });
  try {
    await driver.openReady();
    await openBrowser(driver);
    let view = await driver.exec(BROWSER);
    assert.deepEqual(view.lessons.filter((l) => l.tick).map((l) => l.id), ['loops']);
    await reachAndClick(driver, lessonButton('loops'));
    view = await driver.exec(BROWSER);
    assert.equal(view.mark, 'Done');
    await shot(driver, 'after-restart');
  } finally {
    await driver.stop();
  }
});
