// What the assembly of the whole program says about one block: a file its
// macro names is missing, a name it defines again, else the failure of its
// own line. It keeps one cache: the messages of the names defined twice,
// read once per label map (a new assembly's map starts it anew).

import { doc } from '../model/state.js';
import { validateAssetMacroHasFile } from '../asm/kinds.js';
import { isEncodedLine } from '../asm/prg.js';
import { duplicateLabelMessages } from '../asm/labels.js';
import { lineIndexOf } from './card-lines.js';

const twiceIn = new WeakMap();

/** The message of `block` defining a name the program defines twice, or '' (with a null block: reads the messages only). */
export function definedTwiceError(assembly, block) {
  let messages = twiceIn.get(assembly.labels);
  if (!messages) {
    messages = duplicateLabelMessages(assembly.labels, doc.program);
    twiceIn.set(assembly.labels, messages);
  }
  return messages.get(block) ?? '';
}

/** What the assembly says about `block`: a missing file, a name it defines again, else the failure of its own line, else ''. */
export function assembledError(assembly, block, index) {
  const missing = validateAssetMacroHasFile(block);
  if (missing) return missing;
  const twice = definedTwiceError(assembly, block);
  if (twice) return twice;
  const i = lineIndexOf(assembly, block, index);
  if (i === undefined || !isEncodedLine(assembly.layout.lines[i])) return '';
  const r = assembly.compiled(i);
  return r.ok ? '' : String(r.error ?? '');
}
