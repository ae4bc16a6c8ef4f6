// The one place the text tests reach the assembler: a block program in, the
// PRG bytes, the label map and the error texts out. When the assembler's entry
// points change, only this file follows.
import { doc } from '../../../../page/js/model/state.js';
import { parseUserMacros } from '../../../../page/js/model/user-macros.js';
import { assembleProgramToPrg } from '../../../../page/js/asm/prg.js';
import { getProgramLayout, assemblyInputs } from '../../../../page/js/asm/layout.js';
import { buildLabelMap } from '../../../../page/js/asm/labels.js';

/** Runs `work` with `blocks` as the document's program and puts the document back afterwards. */
export function withDocument(blocks, work) {
  const saved = { program: doc.program, userMacros: doc.userMacros };
  try {
    doc.program = blocks;
    doc.userMacros = new Map();
    parseUserMacros();
    return work();
  } finally {
    doc.program = saved.program;
    doc.userMacros = saved.userMacros;
  }
}

/** {ok, bytes, labels, errors}: labels as a plain name -> address object. */
export function assembleBlocks(blocks) {
  return withDocument(blocks, () => {
    const inputs = assemblyInputs(doc.program, doc.userMacros);
    const r = assembleProgramToPrg(inputs);
    let labels = {};
    try {
      labels = Object.fromEntries(buildLabelMap(getProgramLayout(inputs)));
    } catch (e) {
      labels = { error: String(e?.message ?? e) };
    }
    return { ok: r.ok, bytes: r.ok ? [...r.bytes] : [], labels, errors: r.ok ? [] : r.errors.map((e) => e.text) };
  });
}
