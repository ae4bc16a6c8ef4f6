// The checks every sample file passes, whoever wrote the sample: a program
// file, the same as its source makes it, starting with its header comment,
// and building from its blocks and from its text with no block marked wrong.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { programPayloadProblem } from '../../../page/js/docs/program-file.js';
import { sampleFileText } from '../../../tools/samples/make-samples.mjs';
import { SAMPLES_DIR, sampleProgram, buildBlocks, readSampleFile } from './sample-machine.js';

/** Asserts the file checks of sample `name`; `afterBuild(fromText)` runs after each build, the sample then being the document. */
export function assertSampleFile(name, afterBuild = () => {}) {
  const text = readFileSync(join(SAMPLES_DIR, `${name}.json`), 'utf8');
  assert.equal(programPayloadProblem(JSON.parse(text)), null);
  assert.equal(text, sampleFileText(name), 'the committed file differs from its source: run tools/samples/make-samples.mjs');
  assert.match(readSampleFile(name).expertText, new RegExp(`^; ${name}\\n`), 'the source starts with its header comment');
  // the blocks as stored (also without the data file, as the tutorials load them), and the text: the same bytes
  const [fromBlocks, fromSource] = [false, true].map((fromText) => {
    const blocks = sampleProgram(name, { text: fromText, dataFile: fromText });
    const r = buildBlocks(blocks);
    assert.ok(r.ok, `${fromText ? 'text' : 'blocks'}: ${r.errors?.join('\n')}`);
    // no card of a sample shows a problem
    assert.deepEqual(blocks.filter((b) => b.validationError).map((b) => `${b.mnemonic}: ${b.validationError}`), []);
    afterBuild(fromText);
    return r.bytes;
  });
  assert.deepEqual(fromSource, fromBlocks);
}
