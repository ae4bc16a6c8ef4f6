// The printed Orvane manual against its source: the appendix lists every
// reference row, in order, with its first syntax line. Run by ctest with the
// built PDF in ORVANE_MANUAL_PDF (or from build/ when run by hand).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { readRows } from '../../tools/orvane-manual/manual.mjs';

const root = new URL('../../', import.meta.url).pathname;
const pdf = process.env.ORVANE_MANUAL_PDF || `${root}build/host/orvane-manual/Orvane-MANUAL.pdf`;
const rows = readRows(readFileSync(`${root}docs/manual/orvane-manual.ms`, 'utf8'));

// pdftotext gives typographic minus signs and quotes; the rows hold plain ones
const plain = (text) => text.replace(/[\u2212\u2010\u2013]/g, '-').replace(/[\u2018\u2019]/g, "'").replace(/[\u201c\u201d]/g, '"');

test('the appendix lists every row with its first syntax line, in order', { skip: !existsSync(pdf) && `no manual at ${pdf}` }, () => {
  const text = plain(execFileSync('pdftotext', ['-raw', pdf, '-'], { encoding: 'utf8' }));
  const lines = text.split('\n').map((l) => l.trim());
  let at = lines.findIndex((l) => /^\d+\. Appendix: the command reference$/.test(l));
  assert.ok(at > 0, 'the appendix heading');
  for (const row of rows) {
    const name = lines.indexOf(row.name, at + 1);
    assert.ok(name > at, `row "${row.name}" after line ${at}`);
    const first = row.syntax.split('\n')[0].trim();
    assert.equal(lines[name + 1], first, `first syntax line of "${row.name}"`);
    at = name + 1;
    const next = lines.findIndex((l, i) => i > at && rows.some((r) => r !== row && r.name === l));
    const marked = lines.slice(at, next < 0 ? undefined : next).some((l) => l.startsWith('Note:'));
    assert.equal(marked, Boolean(row.note), `"${row.name}" marked`);
  }
});
