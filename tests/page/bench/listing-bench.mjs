// Benchmark of the listing's refresh in Node (not a test: prints figures).
// Run: node tests/page/bench/listing-bench.mjs [rounds]
// For the views benchmark's generated programs of 1,000 and 10,000 blocks it
// times, as min / median ms, the refresh after an operand keystroke
// (`renderAsmOutput(true)` with the block noted as edited), after an insert,
// a delete and a move in the middle, and a whole `buildListing` as the
// reference the incremental paths are compared with.
import { performance } from 'node:perf_hooks';
import { setProgram, useLanguage } from '../views/views-env.js';
import { doc } from '../../../page/js/model/state.js';
import { renderAsmOutput, noteBlockEdited } from '../../../page/js/views/listing.js';
import { buildListing } from '../../../page/js/views/listing-text.js';
import { sharedAssembly, noteProgramChange, regionCommentsEnabled } from '../../../page/js/views/assembly-inputs.js';

const rounds = Number(process.argv[2]) || 7;

function program(n) {
  let id = 0;
  const b = (mnemonic, fields) => ({ id: `b${++id}`, mnemonic, operand: '', rawOperand: '', addressingMode: 'implied', base: 'hex', validationError: '', ...fields });
  const kinds = [
    (i) => b('LDA', { addressingMode: 'immediate', rawOperand: (i & 255).toString(16), operand: `#$${(i & 255).toString(16)}` }),
    () => b('STA', { addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }),
    (i) => b('LABEL', { isLabel: true, labelName: `l${i}` }),
    (i) => b('COMMENT', { isComment: true, rawOperand: `step ${i}` }),
    () => b('BYTE', { isByteMacro: true, rawOperand: '1,2,3,4,5,6,7,8,9' }),
    () => b('INX', {}),
    (i) => b('BNE', { addressingMode: 'relative', rawOperand: `l${i - 4}`, operand: `l${i - 4}` }),
    (i) => b('DATA', { isDataMacro: true, rawOperand: '1,2,3', dataAddress: `C${(i % 0x1000).toString(16).padStart(3, '0')}` }),
    (i) => b('CONST', { isConstMacro: true, constName: `K${i}`, rawOperand: '0001' }),
    (i) => b('VAR', { isVarMacro: true, varName: `v${i}`, varSize: 1 }),
    (i) => b('LOOP', { isLoopMacro: true, loopReg: 'X', loopCount: '0A', loopLabel: `lp${i}` }),
    (i) => b('NEXT', { isNextMacro: true, nextLabel: `lp${i - 1}`, nextReg: 'X' }),
  ];
  const blocks = [b('ORG', { isOrgMacro: true, orgAddress: '0801' })];
  for (let i = 1; blocks.length < n; i++) {
    if (i % 50 === 1) blocks.push(b('REGION', { isRegionMacro: true, regionName: `r${i}` }));
    else if (i % 50 === 0) blocks.push(b('ENDREGION', { isEndRegionMacro: true }));
    else blocks.push(kinds[i % kinds.length](i));
  }
  return blocks;
}

function stats(runs) {
  runs.sort((a, b) => a - b);
  return `${runs[0].toFixed(2)} / ${runs[Math.floor(runs.length / 2)].toFixed(2)}`;
}

/** min / median of `rounds` runs of `act` (a setup before each, untimed). */
function time(act, setup = () => {}) {
  const runs = [];
  for (let r = 0; r < rounds; r++) {
    setup(r);
    const t0 = performance.now();
    act(r);
    runs.push(performance.now() - t0);
  }
  return stats(runs);
}

useLanguage('en');
const mid = () => {
  let m = Math.floor(doc.program.length / 2);
  while (m + 2 < doc.program.length && [-1, 0, 1].some((j) => doc.program[m + j]?.isRegionMacro || doc.program[m + j]?.isEndRegionMacro)) m += 1;
  return m;
};
const nop = (k) => ({ id: `n${k}`, mnemonic: 'NOP', operand: '', rawOperand: '', addressingMode: 'implied', base: 'hex', validationError: '' });
for (const n of [1000, 10000]) {
  setProgram(program(n));
  renderAsmOutput();
  const target = doc.program.find((x, i) => i > n / 2 && x.mnemonic === 'LDA');
  let typed = 0;
  const key = () => {
    const v = ((typed++) & 15).toString(16);
    Object.assign(target, { rawOperand: `${v}1`, operand: `#$${v}1` });
    noteBlockEdited(target);
    renderAsmOutput(true);
  };
  for (let i = 0; i < 5; i++) key();
  console.log(`${n} blocks (ms, min / median of ${rounds})`);
  console.log(`  keystroke in an operand   ${time(key)}`);
  let k = 0;
  console.log(`  insert in the middle      ${time(() => { doc.program.splice(mid(), 0, nop(k++)); renderAsmOutput(true); })}`);
  console.log(`  delete in the middle      ${time(() => { doc.program.splice(mid(), 1); renderAsmOutput(true); })}`);
  console.log(`  move in the middle        ${time((r) => {
    const m = mid();
    const [x] = doc.program.splice(m, 1);
    doc.program.splice(m + (r % 2 ? -1 : 1), 0, x);
    renderAsmOutput(true);
  })}`);
  const options = { showRegionComments: regionCommentsEnabled() };
  noteProgramChange();
  const { layout, labels } = sharedAssembly();
  console.log(`  whole listing (reference) ${time(() => buildListing(layout, labels, options))}`);
}
