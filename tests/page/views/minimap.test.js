// The minimaps' geometry, pointing and colours, and the text minimap's
// redrawing of changed lines.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import {
  minimapGeometry, scrollTopForPointer, backingSize, _mmAlphaColor, textBarRole, blockBarRole, drawTextMinimap,
} from '../../../page/js/views/minimap.js';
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

  // a canvas whose context paints whole pixels (a pixel takes a paint that covers its centre, within the clip)
  function pixelCanvas(width, height) {
    const px = new Float64Array(width * height);
    const shade = (style) => [...String(style)].reduce((n, ch) => (n * 31 + ch.charCodeAt(0)) % 1009, 7);
    let clip = [0, 0, width, height];
    const saved = [];
    let path = null;
    const ctx = {
      fills: 0, fillStyle: '', strokeStyle: '', globalAlpha: 1, lineWidth: 1,
      setTransform() {},
      fillRect(x, y, w, h) {
        this.fills++;
        for (let row = 0; row < height; row++) {
          for (let col = 0; col < width; col++) {
            const cx = col + 0.5;
            const cy = row + 0.5;
            const inside = (r) => cx >= r[0] && cx < r[2] && cy >= r[1] && cy < r[3];
            if (inside([x, y, x + w, y + h]) && inside(clip)) px[row * width + col] = px[row * width + col] * (1 - this.globalAlpha) + shade(this.fillStyle) * this.globalAlpha;
          }
        }
      },
      strokeRect(x, y, w, h) {
        const style = this.fillStyle;
        this.fillStyle = this.strokeStyle;
        for (const [a, b, c, d] of [[x, y, w, 1], [x, y + h - 1, w, 1], [x, y, 1, h], [x + w - 1, y, 1, h]]) this.fillRect(a, b, c, d);
        this.fillStyle = style;
      },
      save() { saved.push(clip); },
      restore() { clip = saved.pop(); },
      beginPath() { path = null; },
      rect(x, y, w, h) { path = [x, y, x + w, y + h]; },
      clip() { clip = [Math.max(clip[0], path[0]), Math.max(clip[1], path[1]), Math.min(clip[2], path[2]), Math.min(clip[3], path[3])]; },
    };
    const view = { devicePixelRatio: 1, getComputedStyle: () => ({ getPropertyValue: () => '' }) };
    return { width, height, px, ctx, ownerDocument: { defaultView: view, documentElement: {} }, getContext: () => ctx };
  }

  test('minimap: a text whose lines in view changed is drawn again only there, as a whole drawing draws it', () => {
    const lines = Array.from({ length: 100 }, (_, i) => (i % 7 === 0 ? `l${i}:` : i % 5 === 0 ? '; note' : `${' '.repeat(i % 4)}    lda #$${i}`));
    const changed = lines.slice();
    changed[46] = '';
    changed[47] = '.byte 1,2,3';
    changed[52] = 'x'.repeat(80);
    changed[60] = `; ${changed[60]}`;
    const editor = { scrollTop: 1005, scrollHeight: 2000, clientHeight: 300 };
    const kept = pixelCanvas(88, 61);
    drawTextMinimap(kept, lines.join('\n'), editor, 88, 61);
    const whole = kept.ctx.fills;
    kept.ctx.fills = 0;
    drawTextMinimap(kept, { count: changed.length, at: (i) => changed[i] }, editor, 88, 61);
    assert.ok(kept.ctx.fills > 0 && kept.ctx.fills < whole, `${kept.ctx.fills} paints of ${whole}`);
    const fresh = pixelCanvas(88, 61);
    drawTextMinimap(fresh, changed.join('\n'), editor, 88, 61);
    assert.deepEqual(kept.px, fresh.px);
    kept.ctx.fills = 0;
    drawTextMinimap(kept, changed, editor, 88, 61);
    assert.equal(kept.ctx.fills, 0, 'nothing changed, nothing drawn');
  });
});
