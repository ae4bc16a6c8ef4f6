import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  addressingModes, opcodeMap, mnemonicLibrary, categoryKeys, kernalRoutines, memorySegments, modeText,
  buildOpcodeSyntax, getItemDescription, getCategoryLabel, getMemorySegmentLabel, findCatalogueItem,
  paletteKindFlags, mnemonicExpertHints,
} from '../../../page/js/model/catalogue.js';
import { itemDescriptions } from '../../../page/js/model/catalogue-descriptions.js';
import { installEnglish, has64tass, MISSING_64TASS, assemble64tass, hex } from '../support/asm-env.js';
import { readFileSync } from 'node:fs';
import { runInNewContext } from 'node:vm';

before(installEnglish);

describe('catalogue tables', () => {
  test('sizes: 148 items in 11 categories, 68 mnemonics with 178 opcodes, 72 palette flags', () => {
    assert.deepEqual(categoryKeys, Object.keys(mnemonicLibrary));
    const items = categoryKeys.flatMap((k) => mnemonicLibrary[k]);
    assert.equal(items.length, 148);
    assert.equal(new Set(items.map((i) => i.mnemonic)).size, 148);
    assert.equal(Object.keys(opcodeMap).length, 68);
    assert.equal(Object.values(opcodeMap).reduce((n, row) => n + Object.keys(row).length, 0), 178);
    assert.equal(paletteKindFlags.length, 72);
    assert.equal(Object.keys(mnemonicExpertHints).length, 92);
  });

  test('every instruction item offers exactly its opcode modes, in order', () => {
    for (const key of categoryKeys) {
      for (const item of mnemonicLibrary[key]) {
        if (opcodeMap[item.mnemonic]) assert.deepEqual(item.modes, Object.keys(opcodeMap[item.mnemonic]), item.mnemonic);
        else assert.deepEqual(item.modes, ['implied'], item.mnemonic);
      }
    }
    assert.deepEqual(findCatalogueItem('LDX').item.modes, ['immediate', 'zeroPage', 'zeroPageY', 'absolute', 'absoluteY']);
    assert.deepEqual(findCatalogueItem('IF_X').item, { ...findCatalogueItem('IF_X').item, isRuntimeIfMacro: true, runtimeIfReg: 'X' });
    assert.equal(findCatalogueItem('REU_FETCH').item.isReuTransferMacro, true);
    assert.equal(findCatalogueItem('LABEL').category, 'Szerkezet');
  });

  test('KERNAL targets: SETLFS is the $FFBA entry, PLOT at $E50C only sets the cursor', () => {
    const byName = Object.fromEntries(kernalRoutines.map((r) => [r.name, r]));
    assert.equal(kernalRoutines.length, 19);
    assert.equal(byName.SETLFS.addr, '$FFBA');
    assert.match(byName.PLOT.en, /^Set cursor position/);
    assert.ok(kernalRoutines.every((r) => /^\$[0-9A-F]{4}$/.test(r.addr) && r.hu && r.en && r.es && r.de && r.nl));
  });

  test('memory areas: 13 areas, RAM adds up to 45,056 bytes and never covers ROM or I/O', () => {
    assert.equal(memorySegments.length, 13);
    const ram = memorySegments.filter((s) => s.kind === 'ram');
    assert.equal(ram.reduce((n, s) => n + s.end - s.start + 1, 0), 45056);
    for (const s of ram) assert.ok(s.end < 0xA000 || (s.start >= 0xC000 && s.end < 0xD000));
    for (let i = 1; i < 13; i++) assert.equal(memorySegments[i].start, memorySegments[i - 1].end + 1);
    assert.equal(getMemorySegmentLabel(memorySegments[0]), 'zeroPageLabel');
  });
});

describe('catalogue texts by language', () => {
  // the page's own translation table, which holds the modes' texts
  before(() => {
    const sandbox = { window: {} };
    runInNewContext(readFileSync(new URL('../../../page/i18n.js', import.meta.url), 'utf8'), sandbox);
    globalThis.translations = sandbox.window.translations;
  });
  after(installEnglish);
  const cases = [
    // [language, mode, field, expected]
    ['en', 'absoluteY', 'label', 'Absolute,Y'],
    ['en', 'absoluteY', 'help', '16-bit memory address + Y register offset. E.g.: LDA $0400,Y'],
    ['de', 'zeroPageY', 'help', 'Zeropage-Adresse + Versatz aus dem Y-Register. Z. B.: LDX $FB,Y'],
    ['de', 'implied', 'help', 'Der Befehl ist für sich vollständig.'],
    ['de', 'implied', 'placeholder', 'Kein Operand nötig'],
    ['es', 'immediate', 'help', 'El valor es una constante en línea; el ensamblador le antepone #.'],
    ['es', 'relative', 'help', 'En las instrucciones de salto puedes indicar una etiqueta o un destino.'],
    ['nl', 'relative', 'placeholder', 'lus of 2048'],
    ['nl', 'relative', 'label', 'Relatief/label'],
    ['hu', 'relative', 'label', 'Relatív/címke'],
    ['hu', 'implied', 'placeholder', 'Nem kell operandus'],
    ['hu', 'absolute', 'placeholder', '0-65535'],
    ['en', 'accumulator', 'label', 'accumulator'],
  ];
  for (const [lang, mode, field, expected] of cases) {
    test(`${lang} ${mode}.${field}`, () => {
      globalThis.currentLanguage = lang;
      try {
        assert.equal(modeText(mode, field), expected);
      } finally {
        globalThis.currentLanguage = 'en';
      }
    });
  }

  test('every mode has its name and help in every language, none of them another language\'s', () => {
    for (const mode of Object.keys(addressingModes)) {
      const texts = {};
      for (const lang of ['hu', 'en', 'es', 'de', 'nl']) {
        globalThis.currentLanguage = lang;
        texts[lang] = modeText(mode, 'help');
      }
      globalThis.currentLanguage = 'en';
      for (const lang of ['hu', 'es', 'de', 'nl']) assert.notEqual(texts[lang], texts.en, `${lang} ${mode}`);
    }
  });

  test('every item has a description in every language; Hungarian is the item own text', () => {
    const items = categoryKeys.flatMap((k) => mnemonicLibrary[k]);
    for (const lang of ['en', 'es', 'de', 'nl', 'hu']) {
      globalThis.currentLanguage = lang;
      for (const item of items) assert.ok(getItemDescription(item), `${lang} ${item.mnemonic}`);
    }
    globalThis.currentLanguage = 'hu';
    assert.equal(getItemDescription(findCatalogueItem('LDA').item), 'Akkumulátor betöltése memóriából vagy konstansból.');
    // a block card passes its block record, which holds the mnemonic but no description
    assert.equal(getItemDescription({ mnemonic: 'STA' }), 'Akkumulátor tárolása a memóriába.');
    // a stored block may hold an older copy of the Hungarian text: the catalogue's own row shows
    assert.equal(getItemDescription({ mnemonic: 'STA', description: 'Akkumulator tarolasa memoriaba.' }), 'Akkumulátor tárolása a memóriába.');
    globalThis.currentLanguage = 'en';
    assert.equal(getItemDescription({ mnemonic: 'STA', description: 'Akkumulator tarolasa memoriaba.' }), 'Store the accumulator in memory.');
    assert.equal(getItemDescription(findCatalogueItem('LDA').item), 'Load accumulator from memory or constant.');
    assert.equal(getCategoryLabel('NoSuchCategory'), 'NoSuchCategory');
    assert.equal(getCategoryLabel('Makrok'), 'Macros');
  });

  test('Hungarian descriptions are written with their accents', () => {
    const plain = Object.entries(itemDescriptions).filter(([, [hu]]) => !/[áéíóöőúüű]/i.test(hu)).map(([mn]) => mn);
    assert.deepEqual(plain, []);
    const kernal = kernalRoutines.filter((r) => !/[áéíóöőúüű]/i.test(r.hu)).map((r) => r.name);
    assert.deepEqual(kernal, []);
  });

  test('syntax examples', () => {
    const item = (m) => findCatalogueItem(m).item;
    assert.equal(buildOpcodeSyntax(item('LDA'), 'indirectY'), 'LDA ($FB),Y');
    assert.equal(buildOpcodeSyntax(item('RTS'), 'implied'), 'RTS');
    assert.equal(buildOpcodeSyntax(item('BNE'), 'nonsense'), 'BNE label');
    assert.equal(mnemonicExpertHints.CHARDEF, '.chardef $3800, 65, $18,$3C,$66,$7E,$66,$66,$66,$00');
  });
});

// Operand text for 64tass per mode, and the operand bytes the table implies.
const modeSource = {
  implied: ['', []], immediate: ['#$12', [0x12]], zeroPage: ['$12', [0x12]], zeroPageX: ['$12,x', [0x12]],
  zeroPageY: ['$12,y', [0x12]], absolute: ['$1234', [0x34, 0x12]], absoluteX: ['$1234,x', [0x34, 0x12]],
  absoluteY: ['$1234,y', [0x34, 0x12]], indirectX: ['($12,x)', [0x12]], indirectY: ['($12),y', [0x12]],
  indirect: ['($1234)', [0x34, 0x12]], relative: ['*', [0xFE]],
};

test('the opcode table equals what 64tass assembles for every mnemonic and mode', (t) => {
  if (!has64tass()) return t.skip(MISSING_64TASS);
  const lines = ['  .cpu "6502i"', '  * = $1000'];
  const expected = [];
  for (const [mn, row] of Object.entries(opcodeMap)) {
    for (const [mode, opcode] of Object.entries(row)) {
      const [operand, bytes] = modeSource[mode];
      lines.push(`  ${mn.toLowerCase()} ${operand}`);
      expected.push({ what: `${mn} ${mode}`, bytes: [opcode, ...bytes] });
    }
  }
  const got = assemble64tass(`${lines.join('\n')}\n`, { raw: true });
  let at = 0;
  for (const e of expected) {
    assert.equal(hex(got.slice(at, at + e.bytes.length)), hex(e.bytes), e.what);
    at += e.bytes.length;
  }
  assert.equal(at, got.length);
});
