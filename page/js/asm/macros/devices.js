// Input device, expansion hardware and loader macro code: joystick and
// 1351 mouse moving a sprite, the turbo and SuperCPU registers, the RAM
// Expansion Unit, KERNAL file loading and the decruncher call.

import { t } from '../../shell/i18n-lookup.js';
import { cleanLoadFileName } from '../sizes.js';
import { ok, fail, orDefault, readNumber, readMacroNumber, readHexField, inRange, labelValue, word } from './fields.js';

const spriteX = (n) => 0xD000 + 2 * n;
const spriteY = (n) => 0xD001 + 2 * n;

function joystick(line, labels) {
  const b = line.block;
  const port = readNumber(b.joyPort, labels, 'dec', '2');
  if (port !== 1 && port !== 2) return fail(t('compileJoystickPortRange'));
  const n = readNumber(b.joySpriteNum, labels, 'dec', '0');
  if (!inRange(n, 0, 7)) return fail(t('compileJoystickSpriteRange'));
  // low four bits of the port: up, down, left, right, 0 while pressed
  const step = (opcode, register) => [0x4A, 0xB0, 0x03, opcode, ...word(register)];
  return ok([0xAD, port === 2 ? 0x00 : 0x01, 0xDC,
    ...step(0xCE, spriteY(n)), ...step(0xEE, spriteY(n)), ...step(0xCE, spriteX(n)), ...step(0xEE, spriteX(n))]);
}

const zeroPageField = (value, labels, dflt) => readNumber(orDefault(value, dflt).replace(/^\$/, ''), labels, 'hex', dflt);

function mouse(line, labels) {
  const b = line.block;
  const port = readNumber(b.mousePort, labels, 'dec', '2');
  if (port !== 1 && port !== 2) return fail(t('compileMousePortRange'));
  const n = readNumber(b.mouseSpriteNum, labels, 'dec', '0');
  if (!inRange(n, 0, 7)) return fail(t('compileMouseSpriteRange'));
  const zx = zeroPageField(b.mousePotXZP, labels, 'FD');
  if (!inRange(zx, 0, 255)) return fail(t('compileMouseZpXByte'));
  const zy = zeroPageField(b.mousePotYZP, labels, 'FE');
  if (!inRange(zy, 0, 255)) return fail(t('compileMouseZpYByte'));
  const a = line.address;
  const m = 1 << n;
  const x = word(spriteX(n));
  const y = word(spriteY(n));
  return ok([
    // select the port's paddle lines and let the pots settle
    0xAD, 0x00, 0xDC, 0x29, 0x3F, 0x09, port === 1 ? 0x40 : 0x80, 0x8D, 0x00, 0xDC,
    0xA2, 0x67, 0xCA, 0xD0, 0xFD,
    // horizontal: 7-bit signed change since the last reading, halved
    0xAD, 0x19, 0xD4, 0xA8, 0x38, 0xE5, zx, 0x29, 0x7F, 0xA2, 0x00, 0xC9, 0x40, 0xB0, 0x1E,
    0x4A, 0xF0, 0x3C, 0x84, zx, 0x18, 0x6D, ...x, 0x8D, ...x, 0x8A, 0x69, 0x00, 0x29, 0x01, 0xF0, 0x2C,
    0xAD, 0x10, 0xD0, 0x49, m, 0x8D, 0x10, 0xD0, 0x4C, ...word(a + 93),
    0x09, 0xC0, 0xC9, 0xFF, 0xF0, 0x1B, 0x38, 0x6A, 0xCA, 0x84, zx, 0x18, 0x6D, ...x, 0x8D, ...x,
    0x8A, 0x69, 0x00, 0x29, 0x01, 0xF0, 0x08, 0xAD, 0x10, 0xD0, 0x49, m, 0x8D, 0x10, 0xD0,
    // vertical: the same, subtracted (screen Y grows downwards)
    0xAD, 0x1A, 0xD4, 0xAA, 0x38, 0xE5, zy, 0x29, 0x7F, 0xC9, 0x40, 0xB0, 0x11,
    0x4A, 0xF0, 0x21, 0x86, zy, 0x49, 0xFF, 0x38, 0x6D, ...y, 0x8D, ...y, 0x4C, ...word(a + 142),
    0x09, 0xC0, 0xC9, 0xFF, 0xF0, 0x0D, 0x38, 0x6A, 0x86, zy, 0x49, 0xFF, 0x38, 0x6D, ...y, 0x8D, ...y,
  ]);
}

function turboSet(line, labels) {
  const b = line.block;
  const speed = readMacroNumber(b.turboSpeed, labels, 'dec', '7');
  if (!inRange(speed, 0, 15)) return fail(t('turboSetSpeedMustBe015'));
  const badline = readMacroNumber(b.turboBadline, labels, 'dec', '0') === 1 ? 0x80 : 0;
  return ok([0xA9, speed | badline, 0x8D, 0x31, 0xD0]);
}

// $D07B switches a SuperCPU to its full speed, $D07A back to 1 MHz.
function turboEnable(line) {
  const on = orDefault(line.block.turboEnableMode, 'on') === 'on';
  return ok([0xA9, 0x00, 0x8D, on ? 0x7B : 0x7A, 0xD0]);
}

const REU_CHECK = [
  0xA9, 0x55, 0x8D, 0x04, 0xDF, 0xAD, 0x04, 0xDF, 0xC9, 0x55, 0xD0, 0x12,
  0xA9, 0xAA, 0x8D, 0x04, 0xDF, 0xAD, 0x04, 0xDF, 0xC9, 0xAA, 0xD0, 0x06,
  0xA9, 0x00, 0xC9, 0xFF, 0xD0, 0x04, // present: Z = 0
  0xA9, 0xFF, 0xC9, 0xFF, // absent: Z = 1
];

const REU_COMMANDS = { REU_STASH: 0x90, REU_FETCH: 0x91, REU_SWAP: 0x92 };

function reuTransfer(line, labels) {
  const b = line.block;
  const c64 = readHexField(b.reuC64Addr, 'C000');
  if (!inRange(c64, 0, 0xFFFF)) return fail(t('compileReuInvalidC64Addr'));
  const reu = readHexField(b.reuExpAddr, '0000');
  if (!inRange(reu, 0, 0xFFFF)) return fail(t('compileReuInvalidReuAddr'));
  const bank = readNumber(b.reuBank, labels, 'dec', '0');
  if (!inRange(bank, 0, 7)) return fail(t('compileReuBankRange'));
  const length = readHexField(b.reuLength, '0100');
  if (!inRange(length, 1, 0xFFFF)) return fail(t('compileReuLengthRange'));
  const command = REU_COMMANDS[String(b.mnemonic).toUpperCase()] ?? 0x90;
  const values = [[0x02, c64 & 0xFF], [0x03, c64 >> 8], [0x04, reu & 0xFF], [0x05, reu >> 8], [0x06, bank],
    [0x07, length & 0xFF], [0x08, length >> 8], [0x01, command]];
  return ok(values.flatMap(([register, v]) => [0xA9, v, 0x8D, register, 0xDF]));
}

function loadFile(line, labels) {
  const b = line.block;
  const name = cleanLoadFileName(b.loadFileName);
  if (!name) return fail(t('loadfileErrEmptyName'));
  const device = readNumber(b.loadFileDevice, labels, 'dec', '8');
  if (!inRange(device, 8, 30)) return fail(t('loadfileErrBadDevice'));
  const addressText = String(b.loadFileAddress ?? '').trim();
  let address = null;
  if (addressText !== '') {
    address = readHexField(addressText.replace(/^\$/, ''));
    if (!inRange(address, 0, 0xFFFF)) return fail(t('loadfileErrBadAddr'));
  }
  const a = line.address;
  const L = name.length;
  const [nameLo, nameHi] = word(a + 3);
  const out = [0x4C, ...word(a + 3 + L), ...[...name].map((c) => c.charCodeAt(0)),
    0xA9, L, 0xA2, nameLo, 0xA0, nameHi, 0x20, 0xBD, 0xFF];
  out.push(0xA9, 0x01, 0xA2, device, 0xA0, address === null ? 0x01 : 0x00, 0x20, 0xBA, 0xFF);
  if (address !== null) out.push(0xA2, address & 0xFF, 0xA0, address >> 8);
  out.push(0xA9, 0x00, 0x20, 0xD5, 0xFF);
  const errorLabel = String(b.loadFileErrorLabel ?? '').trim();
  if (errorLabel === '') {
    // LOAD sets the carry on failure: fall through with it set and the
    // KERNAL error number in A, never a branch to itself
    out.push(0xB0, 0x00);
  } else {
    const target = labelValue(labels, errorLabel);
    if (target === null) return fail(`${t('loadfileErrUnknownLabel')} ${errorLabel}`);
    const off = target - (a + out.length + 2);
    if (off < -128 || off > 127) return fail(`${t('loadfileErrLabelTooFar')} ${off}).`);
    out.push(0xB0, off & 0xFF);
  }
  return ok(out);
}

function exoDecrunch(line) {
  const d = readHexField(line.block.exoDepackerAddr, 'B000');
  if (!inRange(d, 0, 0xFFFF)) return fail(t('exoDecrunchErrBadDepacker'));
  return ok([0xA5, 0xAE, 0x85, 0x04, 0xA5, 0xAF, 0x85, 0x05, 0xA9, 0x36, 0x85, 0x01, 0x20, ...word(d), 0xA9, 0x37, 0x85, 0x01]);
}

export const deviceGenerators = {
  isJoystickMacro: joystick,
  isMouseMacro: mouse,
  isTurboSetMacro: turboSet,
  isSuperCpuDetectMacro: () => ok([0xAD, 0xB8, 0xD0, 0xC9, 0xFF]),
  isTurboEnableMacro: turboEnable,
  isReuCheckMacro: () => ok([...REU_CHECK]),
  isReuTransferMacro: reuTransfer,
  isLoadFileMacro: loadFile,
  isExoDecrunchMacro: exoDecrunch,
};
