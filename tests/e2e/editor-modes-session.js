// The app started for the editor-mode window tests and their benchmark, with
// the page's modules at hand as window.__m, and the long program they switch.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { Driver } from './webdriver.js';
import { EditorSession } from './text-editor-session.js';

/**
 * Starts the app in `home`, with the file dialogs scripted when `dialogs` is given; `dialogLog`
 * names the file where each dialog asked is written as a line.
 */
export async function start(home, dialogs = null) {
  let extraEnv = {};
  let dialogLog = null;
  if (dialogs) {
    const script = join(home.root, `dialogs-${Date.now()}.json`);
    writeFileSync(script, JSON.stringify(dialogs));
    extraEnv = { QUORVEL_TEST_DIALOGS: script };
    dialogLog = `${script}.log`;
  }
  const driver = await Driver.start({ env: home.env, extraEnv });
  await driver.openReady();
  const ed = new EditorSession(driver, home);
  await driver.execAsync(`const done = arguments[0];
    Promise.all([import('./js/model/state.js'), import('./js/text/writer.js'), import('./js/text/editor-view.js'),
      import('./js/docs/tabs.js'), import('./js/shell/page-state.js'), import('./js/shell/hooks.js'),
      import('./js/editors/modes.js')])
      .then(([state, writer, te, tabs, ps, hooks, modes]) => {
        window.__m = { state, writer, te, tabs, ps, hooks, modes };
        done(true);
      });`);
  return { driver, ed, dialogLog };
}

// the program as its text, and its blocks without what every read gives anew
export const PROGRAM_STATE = `const { state, writer } = window.__m;
  const p = state.doc.program;
  const shape = p.map(({ id, _srcLine, _regionFoldSig, collapsed, ...rest }) => JSON.stringify(rest)
    .replace(/_(if_else|if_end|while_start|while_end|repeat_start)_[0-9a-f]{8}/g, '$1'));
  return { text: writer._expertProgramText(p), count: p.length, shape, expert: window.__m.ps.pageState.expertMode };`;

export const LONG_PROGRAM = `const { state, hooks } = window.__m;
  const kinds = [
    () => ({ mnemonic: 'LDA', addressingMode: 'immediate', rawOperand: '01', operand: '#$01' }),
    () => ({ mnemonic: 'STA', addressingMode: 'absolute', rawOperand: 'D020', operand: '$D020' }),
    () => ({ mnemonic: 'COMMENT', isComment: true, rawOperand: 'a note', operand: 'a note', base: 'comment' }),
    () => ({ mnemonic: 'BYTE', isByteMacro: true, rawOperand: '01,02,03', operand: '01,02,03' }),
    () => ({ mnemonic: 'INX' }),
  ];
  const blocks = [{ mnemonic: 'ORG', isOrgMacro: true, orgAddress: '0801' }];
  for (let i = 1; blocks.length < 1000; i++) {
    if (i % 50 === 0) blocks.push({ mnemonic: 'LABEL', isLabel: true, labelName: 'l' + i, rawOperand: 'l' + i });
    else blocks.push(kinds[i % kinds.length]());
  }
  blocks.push({ mnemonic: 'RTS' });
  state.doc.program = blocks.map((b, i) => ({ id: 'blk-' + i, operand: '', rawOperand: '', addressingMode: 'implied', base: 'hex',
    validationError: '', ...b }));
  hooks.call('renderProgram');
  return state.doc.program.length;`;

