// The minimaps' geometry, pointing and colours.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { minimapGeometry, scrollTopForPointer, backingSize, _mmAlphaColor, textBarRole, blockBarRole } from '../../../page/js/views/minimap.js';
import * as B from '../support/blocks.js';

describe('minimap', () => {
  const geometry = [
    // entries, px per entry, canvas height, scroll top, scroll height, view height -> offset, band top, band height
    ['100 lines need no offset', [100, 2, 400, 0, 2200, 440], [0, 0, 40]],
    ['500 lines keep the band in the middle', [500, 2, 400, 5500, 11000, 440], [320, 180, 40]],
    ['at the end the offset stops', [500, 2, 400, 10560, 11000, 440], [600, 360, 40]],
    ['one screen or less: the band covers everything, never under 8 px', [2, 3, 400, 0, 300, 300], [0, 0, 8]],
  ];
  for (const [name, [entries, perEntry, height, scrollTop, scrollHeight, clientHeight], want] of geometry) {
    test(`minimap: ${name}`, () => {
      const g = minimapGeometry({ entries, perEntry, height, scrollTop, scrollHeight, clientHeight });
      assert.deepEqual([g.offset, g.bandTop, g.bandHeight].map((v) => Math.round(v)), want);
    });
  }

  test('minimap: pressing its middle centres the middle block; backing store and colours', () => {
    const g = minimapGeometry({ entries: 300, perEntry: 3, height: 900, scrollTop: 0, scrollHeight: 30000, clientHeight: 900 });
    assert.equal(scrollTopForPointer(g, 450, 3, 900), 15000 - 450);
    assert.deepEqual([backingSize(100, 3), backingSize(100, 1.5), backingSize(100, undefined)], [200, 150, 100]);
    assert.equal(_mmAlphaColor('#2563eb', 0.12), 'rgba(37,99,235,0.12)');
    assert.equal(_mmAlphaColor('#abc', 0.5), 'rgba(170,187,204,0.5)');
    assert.deepEqual(['    LDA #$01', '    JMP start', '.sprite_init 0, $2000', '.print', '; x', 'top:', '   '].map(textBarRole),
      ['number', 'mnemonic', 'directive', 'mnemonic', 'comment', 'label', null]);
    assert.deepEqual([{ ...B.ins('NOP'), validationError: 'x' }, B.label('a'), B.loop('l'), B.ins('NOP')].map(blockBarRole),
      ['error', 'label', 'macro', 'instruction']);
  });
});
