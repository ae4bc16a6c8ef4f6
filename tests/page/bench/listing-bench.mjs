// Benchmark of the listing's refresh in Node (not a test: prints figures).
// Run: node tests/page/bench/listing-bench.mjs [rounds] [--against DIR]
// For the views benchmark's generated programs of 1,000 and 10,000 blocks it
// times, as min / median ms, the refresh after an operand keystroke
// (`renderAsmOutput(true)` with the block noted as edited), after an insert,
// a delete, a move and a paste of 500 blocks in the middle (the listing, the
// shared assembly and the memory in use, as a structural edit makes them), and
// a whole `buildListing` as the reference the incremental paths are compared
// with. CPU time (the process's, its collector included) stands beside the
// wall time. With --against DIR (another worktree, e.g. main's) the same
// actions run on that tree's page too, taking turns with this one's in one
// process, so both see the same load.
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const args = process.argv.slice(2);
const against = args.includes('--against') ? args[args.indexOf('--against') + 1] : null;
const rounds = Number(args.find((a, i) => /^\d+$/.test(a) && args[i - 1] !== '--against')) || 7;
const here = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** The page modules of the tree at `root`: its own state, so trees taking turns never share a program. */
async function tree(name, root) {
  const load = (p) => import(path.join(root, p));
  const [env, state, listing, text, inputs] = await Promise.all([load('tests/page/views/views-env.js'), load('page/js/model/state.js'),
    load('page/js/views/listing.js'), load('page/js/views/listing-text.js'), load('page/js/views/assembly-inputs.js')]);
  return { name, env, doc: state.doc, ...listing, ...text, ...inputs };
}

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


/** "min / median" of a list of ms. */
function stats(runs) {
  const sorted = runs.slice().sort((a, b) => a - b);
  return `${sorted[0].toFixed(2)} / ${sorted[Math.floor(sorted.length / 2)].toFixed(2)}`;
}

const trees = [await tree(against ? 'this tree' : '', here)];
if (against) trees.push(await tree(path.basename(path.resolve(against)), path.resolve(against)));
const use = (t) => t.env.useLanguage('en');

const mid = (doc) => {
  let m = Math.floor(doc.program.length / 2);
  while (m + 2 < doc.program.length && [-1, 0, 1].some((j) => doc.program[m + j]?.isRegionMacro || doc.program[m + j]?.isEndRegionMacro)) m += 1;
  return m;
};
const nop = (k) => ({ id: `n${k}`, mnemonic: 'NOP', operand: '', rawOperand: '', addressingMode: 'implied', base: 'hex', validationError: '' });

/**
 * `act(tree, round)` then its refresh, timed: each round every tree in turn;
 * `undo(tree)` after each, untimed. Returns per tree {cpu, wall} lists.
 */
function time(act, undo = null) {
  const runs = trees.map(() => ({ cpu: [], wall: [] }));
  for (let r = 0; r < rounds; r++) {
    trees.forEach((t, k) => {
      use(t);
      const c0 = process.cpuUsage();
      const t0 = performance.now();
      act(t, r);
      runs[k].wall.push(performance.now() - t0);
      const c = process.cpuUsage(c0);
      runs[k].cpu.push((c.user + c.system) / 1000);
      if (undo) undo(t);
    });
  }
  return runs;
}

function print(label, runs) {
  const cells = runs.map((r, k) => `${trees[k].name ? `${trees[k].name}: ` : ''}CPU ${stats(r.cpu)}, wall ${stats(r.wall)}`);
  console.log(`  ${label.padEnd(26)}${cells.join('   ')}`);
}

for (const n of [1000, 10000]) {
  const targets = trees.map((t) => {
    use(t);
    setProgramOf(t, program(n));
    t.renderAsmOutput();
    return t.doc.program.find((x, i) => i > n / 2 && x.mnemonic === 'LDA');
  });
  let typed = 0;
  const key = (t) => {
    const target = targets[trees.indexOf(t)];
    const v = ((typed++) & 15).toString(16);
    Object.assign(target, { rawOperand: `${v}1`, operand: `#$${v}1` });
    t.noteBlockEdited(target);
    t.renderAsmOutput(true);
  };
  for (let i = 0; i < 5; i++) trees.forEach(key);
  console.log(`${n} blocks (ms, min / median of ${rounds})`);
  print('keystroke in an operand', time(key));
  let k = 0;
  print('insert in the middle', time((t) => { t.doc.program.splice(mid(t.doc), 0, nop(k++)); t.renderAsmOutput(true); }));
  print('delete in the middle', time((t) => { t.doc.program.splice(mid(t.doc), 1); t.renderAsmOutput(true); }));
  print('move in the middle', time((t, r) => {
    const m = mid(t.doc);
    const [x] = t.doc.program.splice(m, 1);
    t.doc.program.splice(m + (r % 2 ? -1 : 1), 0, x);
    t.renderAsmOutput(true);
  }));
  // 500 copies of the program's first blocks, taken out again untimed
  print('paste of 500', time((t, r) => {
    const copies = t.doc.program.slice(1, 501).map((b, i) => ({ ...b, id: `p${r}_${i}` }));
    t.doc.program.splice(mid(t.doc), 0, ...copies);
    t.renderAsmOutput(true);
  }, (t) => {
    t.doc.program.splice(t.doc.program.findIndex((b) => b.id.startsWith('p')), 500);
    t.renderAsmOutput(true);
  }));
  const made = trees.map((t) => {
    use(t);
    t.noteProgramChange();
    return t.sharedAssembly();
  });
  print('whole listing (reference)', time((t) => {
    const { layout, labels } = made[trees.indexOf(t)];
    t.buildListing(layout, labels, { showRegionComments: t.regionCommentsEnabled() });
  }));
}

function setProgramOf(t, blocks) {
  t.env.setProgram(blocks);
}
