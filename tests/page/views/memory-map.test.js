// The memory map drawn again after a change of the memory in use: it shows
// what a fresh drawing shows (texts, language, rows open or shut as a new row
// is), and the rows whose use did not change are the nodes drawn before.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useLanguage, openBlockPage } from './views-env.js';
import { renderMemoryMap } from '../../../page/js/views/memory-view.js';

const range = (start, end, label) => ({ start, end, label });
const overlap = (start, end) => ({ overlapStart: start, overlapEnd: end, bytes: end - start + 1, regionA: { label: 'code' }, regionB: { label: 'data' } });
const usage = (ranges, overlaps = []) => ({ mergedOccupied: ranges, overlaps, overlapCount: overlaps.length });

test('the memory map drawn again shows what a fresh drawing shows, and keeps the rows that show the same', () => {
  const page = openBlockPage();
  globalThis.document = page.document;
  useLanguage('en');
  const map = page.$('#memory-map');
  const rows = () => [...map.children];
  const rowOf = (text) => rows().find((row) => row.textContent.includes(text));
  const basic = range(0x0801, 0x0900, 'main');
  // [name, the usage, the language, what is done to the map before it is drawn]
  const steps = [
    ['code and data', usage([basic, range(0xC000, 0xC0FF, 'code')]), 'en'],
    ['the code grows by three bytes; a row the user shut', usage([basic, range(0xC000, 0xC102, 'code')]), 'en', () => { rowOf('$0801').open = false; }],
    ['an overlap comes', usage([basic, range(0xC000, 0xC102, 'code')], [overlap(0xC100, 0xC102)]), 'en'],
    ['the same in German', usage([basic, range(0xC000, 0xC102, 'code')], [overlap(0xC100, 0xC102)]), 'de'],
    ['the overlap goes, the code shrinks', usage([basic, range(0xC000, 0xC0FF, 'code')]), 'de'],
  ];
  let before = [];
  for (const [name, u, language, meanwhile] of steps) {
    meanwhile?.();
    useLanguage(language);
    renderMemoryMap(u);
    const drawn = map.innerHTML;
    const now = rows();
    // rows of the same text (none after a change of language) are the rows drawn before
    const kept = now.filter((row) => before.includes(row)).map((row) => row.textContent);
    map.replaceChildren();
    renderMemoryMap(u);
    assert.equal(drawn, map.innerHTML, name);
    const fresh = rows().map((row) => row.textContent);
    if (name.startsWith('the code grows')) {
      assert.ok(kept.some((text) => text.includes('$0801')) && kept.length === fresh.length - 1, `${name}: ${kept.length} rows kept`);
    }
    if (name.includes('German')) assert.deepEqual(kept, [], name);
    before = rows();
  }
});
