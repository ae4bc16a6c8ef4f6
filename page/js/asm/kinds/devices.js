// The device and expansion kinds: joystick and mouse, the turbo cards, the
// RAM expansion, loading a file and unpacking crunched data. Their code comes
// from the device code generators.

import { cleanLoadFileName } from '../sizes.js';
import { validateLoadFile } from '../operands.js';
import { deviceGenerators as dev } from '../macros/devices.js';
import { fixed, form } from './columns.js';

/** @type {import('../kinds.js').KindDescriptor[]} */
export const deviceKinds = [
  {
    flag: 'isJoystickMacro', size: fixed(27), encode: dev.isJoystickMacro,
    defaults: () => ({ isJoystickMacro: true, joyPort: '2', joySpriteNum: '0' }),
    fields: { joyPort: form.typed, joySpriteNum: form.typed },
  },
  {
    flag: 'isMouseMacro', size: fixed(142), encode: dev.isMouseMacro,
    fields: { mousePort: form.typed, mouseSpriteNum: form.typed, mousePotXZP: form.typed, mousePotYZP: form.typed },
    defaults: () => ({ isMouseMacro: true, mousePort: '2', mouseSpriteNum: '0', mousePotXZP: 'FD', mousePotYZP: 'FE' }),
  },
  {
    flag: 'isTurboSetMacro', size: fixed(5), encode: dev.isTurboSetMacro,
    defaults: () => ({ isTurboSetMacro: true, turboSpeed: '7', turboBadline: '0' }),
    fields: { turboSpeed: form.typed, turboBadline: form.typed },
  },
  { flag: 'isSuperCpuDetectMacro', size: fixed(5), encode: dev.isSuperCpuDetectMacro, defaults: () => ({ isSuperCpuDetectMacro: true }) },
  { flag: 'isTurboEnableMacro', size: fixed(5), encode: dev.isTurboEnableMacro, defaults: () => ({ isTurboEnableMacro: true, turboEnableMode: 'on' }) },
  { flag: 'isReuCheckMacro', size: fixed(34), encode: dev.isReuCheckMacro, defaults: () => ({ isReuCheckMacro: true }) },
  {
    flag: 'isReuTransferMacro', size: fixed(40), encode: dev.isReuTransferMacro,
    fields: { reuC64Addr: form.typed, reuExpAddr: form.typed, reuBank: form.typed, reuLength: form.typed },
    defaults: () => ({ isReuTransferMacro: true, reuC64Addr: 'C000', reuExpAddr: '0000', reuBank: '0', reuLength: '0100' }),
  },
  {
    flag: 'isLoadFileMacro',
    fields: { loadFileName: form.diskName, loadFileDevice: form.typed, loadFileAddress: form.upper, loadFileErrorLabel: form.labelOrNone },
    size: (b) => 28 + Math.max(1, cleanLoadFileName(b.loadFileName).length) + (String(b.loadFileAddress ?? '').trim() !== '' ? 4 : 0),
    encode: dev.isLoadFileMacro,
    check: validateLoadFile, checkedWhenRead: true,
    defaults: () => ({ isLoadFileMacro: true, loadFileName: 'DATA', loadFileDevice: '8', loadFileAddress: '', loadFileErrorLabel: '' }),
  },
  {
    flag: 'isExoDecrunchMacro', size: fixed(19), encode: dev.isExoDecrunchMacro,
    defaults: () => ({ isExoDecrunchMacro: true, exoDepackerAddr: 'B000' }),
    fields: { exoDepackerAddr: form.typed },
  },
];
