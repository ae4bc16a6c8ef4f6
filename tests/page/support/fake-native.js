// A stand-in for the host's injected __NATIVE__ global in page tests: canned
// answers by command name and a log of every call.
import vm from 'node:vm';
import { bridgeScript } from '../../../tools/bridge/commands.mjs';

// page/native-bridge.js with the host's command table written in, as the build serves it
let bridge = null;
const bridgeText = () => (bridge ??= bridgeScript());

/**
 * answers: { command: value | (args) => value }. A function may throw a text
 * to reject the call, like a host command that fails. Unknown commands reject
 * with the host's not-found text.
 */
export function createFakeNative(answers = {}) {
  const calls = [];
  const invoke = (...sent) => {
    const [cmd, args] = sent;
    calls.push(sent.length > 1 ? { cmd, args } : { cmd });
    if (!Object.prototype.hasOwnProperty.call(answers, cmd)) {
      return Promise.reject(`command ${cmd} not found`);
    }
    const answer = answers[cmd];
    try {
      return Promise.resolve(typeof answer === 'function' ? answer(args) : answer);
    } catch (e) {
      return Promise.reject(e);
    }
  };
  const native = {
    core: { invoke },
    window: { getCurrentWindow: () => ({ show: () => Promise.reject('window.show not allowed') }) },
  };
  return { native, calls };
}

/** Runs the bridge script in a fresh window-like context; returns that window. */
export function loadBridge(native, target = {}) {
  if (native !== undefined) target.__NATIVE__ = native;
  target.window = target;
  vm.runInNewContext(bridgeText(), target, { filename: 'native-bridge.js' });
  return target;
}

/** Installs a fake host on an existing window (for example a jsdom one) and runs the bridge there. */
export function installFakeNative(win, answers = {}) {
  const fake = createFakeNative(answers);
  win.__NATIVE__ = fake.native;
  win.eval(bridgeText());
  return fake;
}
