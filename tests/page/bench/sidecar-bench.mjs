// Benchmark (not a test): the debugger's side texts (.dbg, .sym, .vs) of a
// 1,000-block program and of a 5,000-line text program, printed with the time
// of the layout they are made from as the reference.
// Run: node tests/page/bench/sidecar-bench.mjs
import { timeRuns } from './timing.mjs';
import { doc } from '../../../page/js/model/state.js';
import { parseUserMacros } from '../../../page/js/model/user-macros.js';
import { getProgramLayout, assemblyInputs } from '../../../page/js/asm/layout.js';
import { installEnglish } from '../support/asm-env.js';
import * as B from '../support/blocks.js';
import { _buildDebuggerSidecarTexts, _collectDebuggerSymbols } from '../../../page/js/run/sidecars.js';

installEnglish();

/** About n blocks: labelled loops, constants, data and breakpoints. */
function generate(n, withSourceLines) {
  const blocks = [B.org('C000')];
  for (let i = 0; blocks.length < n; i++) {
    blocks.push(B.label(`loop_${i}`), B.ins('LDX', 'immediate', '08'), { ...B.ins('DEX'), isBreakpoint: i % 50 === 0 },
      B.ins('BNE', 'relative', `loop_${i}`), B.constant(`value_${i}`, `loop_${i}`), B.ins('STA', 'absolute', 'D020'), B.bytes('1,2,3'));
  }
  const out = blocks.slice(0, n);
  // a text program: every block read from its own line
  if (withSourceLines) out.forEach((b, line) => { b._srcLine = line; });
  return out;
}


const rows = [];
for (const [name, blocks] of [['1,000 blocks', generate(1000, false)], ['5,000 text lines', generate(5000, true)]]) {
  doc.program = blocks;
  parseUserMacros();
  const inputs = assemblyInputs(doc.program, doc.userMacros);
  const layout = getProgramLayout(inputs, 0xC000);
  for (let w = 0; w < 5; w++) _buildDebuggerSidecarTexts(layout, 0xC000, 'p.asm');
  const texts = timeRuns(() => _buildDebuggerSidecarTexts(layout, 0xC000, 'p.asm'), 21);
  const symbols = timeRuns(() => _collectDebuggerSymbols(layout), 21);
  const reference = timeRuns(() => getProgramLayout(inputs, 0xC000), 11);
  const size = Object.values(_buildDebuggerSidecarTexts(layout, 0xC000, 'p.asm')).reduce((n, t) => n + t.length, 0);
  const ms = (t) => `${t.min.toFixed(2)} / ${t.median.toFixed(2)}`;
  rows.push({ program: name, 'side texts ms (min / median)': ms(texts), 'symbols ms': ms(symbols),
    'layout ms (reference)': ms(reference), 'texts / layout (fastest)': (texts.min / reference.min).toFixed(2),
    'text size (chars)': size });
}
console.table(rows);
