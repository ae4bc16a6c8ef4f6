import { test, describe, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { loadPage, pagePath } from './page-fixture.js';
import { installFakeNative } from '../support/fake-native.js';
import { provide, call, sealHooks, resetHooks, unprovidedNames } from '../../../page/js/shell/hooks.js';
import { ENTRY_POINTS, TOOL_DIALOG_IDS } from '../../../page/js/shell/areas.js';
import { readPage } from './page-imports.js';

afterEach(() => resetHooks());

function sources(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? sources(path) : path.endsWith('.js') ? [path] : [];
  });
}

describe('declared entry points', () => {
  test('an undeclared name throws when called or provided; a declared one twice throws', () => {
    assert.throws(() => call('renderProgramm'), /"renderProgramm" is not a declared entry point/);
    assert.throws(() => provide({ renderProgramm: () => {} }), /not a declared entry point/);
    provide({ renderProgram: () => 'drawn' });
    assert.throws(() => provide({ renderProgram: () => {} }), /"renderProgram" is provided twice/);
    assert.equal(call('renderProgram'), 'drawn');
  });

  test('every name is required: sealing start-up names each one without a provider, no stand-in answers for it', () => {
    assert.equal(call('tourHoldsMenu'), undefined);
    for (const name of unprovidedNames()) if (!['tourHoldsMenu', `open:${TOOL_DIALOG_IDS[0]}`].includes(name)) provide({ [name]: () => {} });
    assert.throws(() => sealHooks(), new RegExp(`^Error: Entry points without a provider: tourHoldsMenu, open:${TOOL_DIALOG_IDS[0]}$`));
    provide({ tourHoldsMenu: () => true, [`open:${TOOL_DIALOG_IDS[0]}`]: (openPlain) => openPlain() });
    sealHooks();
    assert.equal(call('tourHoldsMenu'), true);
  });

  test('every name the page calls or provides by a literal is declared', () => {
    const names = new Set();
    for (const file of sources(pagePath('js'))) {
      const text = readFileSync(file, 'utf8');
      for (const m of text.matchAll(/\bcall\('([^']+)'/g)) names.add(m[1]);
      for (const m of text.matchAll(/\bprovide\(\{([^}]*)\}\)/gs)) {
        for (const key of m[1].matchAll(/^\s*([A-Za-z_$][\w$]*)\s*[:,(]/gm)) names.add(key[1]);
      }
    }
    const markup = readFileSync(pagePath('index.html'), 'utf8');
    for (const m of markup.matchAll(/data-opens="([^"]+)"/g)) names.add(`open:${m[1]}`);
    assert.ok(names.size > 50);
    assert.deepEqual([...names].filter((name) => !(name in ENTRY_POINTS)), []);
  });

  test('start-up provides every declared name', async () => {
    const page = loadPage();
    installFakeNative(page.window, {});
    try {
      const { startPage } = await import('../../../page/js/app/startup.js');
      await startPage(page.document);
      assert.deepEqual(unprovidedNames(), []);
    } finally {
      page.restore();
    }
  });
});

describe('calls between areas', () => {
  test('a module imports what it may import; the registry carries only calls upwards or around a cycle', () => {
    const { calls, mayImport, relative } = readPage();
    const importable = calls.filter((c) => c.provider && mayImport(c.file, c.provider))
      .map((c) => `${relative(c.file)}:${c.line} ${c.kind}('${c.entry}') could import it from ${relative(c.provider)}`);
    assert.deepEqual(importable, []);
  });

  test('every declared name is named by some caller', () => {
    const named = new Set();
    for (const file of sources(pagePath('js'))) {
      if (file.endsWith(join('shell', 'areas.js'))) continue;
      for (const m of readFileSync(file, 'utf8').matchAll(/'([\w$]+)'/g)) named.add(m[1]);
    }
    const declared = Object.keys(ENTRY_POINTS).filter((name) => !TOOL_DIALOG_IDS.some((id) => name === `open:${id}`));
    assert.deepEqual(declared.filter((name) => !named.has(name)), []);
  });
});
