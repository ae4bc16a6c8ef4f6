// Prints the bridge's methods as JSON for the host's contract test: each
// method's command and the argument names it sends, in the order sent.
import { createFakeNative, loadBridge } from '../support/fake-native.js';

const fake = createFakeNative();
const win = loadBridge(fake.native);
const out = [];
for (const [method, fn] of Object.entries(win.electronAPI)) {
  fake.calls.length = 0;
  fn('a', 'b', 'c', 'd').catch(() => {});
  const call = fake.calls[0];
  out.push({ method, command: call.cmd, args: Object.keys(call.args || {}) });
}
process.stdout.write(JSON.stringify(out));
