// The host's own fixed messages, shown in the interface language. The host
// writes them in English; each form here names its translation key and the
// parts that vary (a path, a tool's own words), which are kept as they came.
// Any other text (a system error, a tool's output) is shown as it is.
import { t, tf } from './i18n.js';

const FORMS = [
  [/^VICE executable not found at the set path: ([\s\S]*)$/, 'hostViceMissing', ['path']],
  [/^VICE is not set\. Choose it in Settings\.$/, 'hostViceNotSet'],
  [/^RetroDebugger is not set\. Choose it in Settings\.$/, 'hostDebuggerNotSet'],
  [/^Exomizer is not set\. Choose it in Settings\.$/, 'hostExomizerNotSet'],
  [/^c1541 not found\. Set the VICE path \(c1541 is in VICE's bin\/ folder\)\.$/, 'hostNoC1541ForSave'],
  [/^c1541 not found\. Set the VICE path\.$/, 'hostNoC1541'],
  [/^c1541 could not be started \(([^)]*)\): ([\s\S]*)$/, 'hostC1541NotStarted', ['tool', 'reason']],
  [/^Could not write a temporary file \(([^)]*)\): ([\s\S]*)$/, 'hostTempFileFailed', ['name', 'reason']],
  [/^No files to write to the D64\.$/, 'hostNoD64Files'],
  // names that cannot go onto a disk, each named as it would be written
  [/^The file name may not start with "(.)": (".*")$/, 'hostD64FileNameStart', ['char', 'name']],
  [/^The disk name may not start with "(.)": (".*")$/, 'hostD64DiskNameStart', ['char', 'name']],
  [/^The file name may not hold "(.)": (".*")$/, 'hostD64FileNameHolds', ['char', 'name']],
  [/^The disk name may not hold "(.)": (".*")$/, 'hostD64DiskNameHolds', ['char', 'name']],
  [/^The file name may not hold control characters: (".*")$/, 'hostD64FileNameControl', ['name']],
  [/^The disk name may not hold control characters: (".*")$/, 'hostD64DiskNameControl', ['name']],
  [/^Two files would have the same name on the disk, (".*"): (".*") and (".*")\.$/, 'hostD64SameName', ['name', 'first', 'second']],
  [/^The C64 Ultimate address is not set\.$/, 'hostUltimateNotSet'],
  [/^Exomizer executable not found: ([\s\S]*)$/, 'hostExomizerMissing', ['path']],
  // files that cannot be opened: too large, not a file, not a program, not a tune
  [/^Not a valid C64 Quorvel project\.$/, 'hostNotAProgram'],
  [/^The program has more than (\d+) blocks; a program file holds at most \d+, so this file is not opened\.$/, 'hostProgramTooManyBlocks', ['max']],
  [/^The file has (\d+) lines; the editor opens files of at most (\d+) lines, so it is not opened\.$/, 'hostEditorTooManyLines', ['lines', 'max']],
  [/^The file is (\d+) bytes; the editor opens files of at most (\d+) KiB, so it is not opened\.$/, 'hostEditorTooLarge', ['size', 'max']],
  [/^The file is (\d+) bytes; files larger than (.+) are not read\.$/, 'hostFileTooLarge', ['size', 'limit']],
  [/^Not a regular file \(a device, a pipe or a socket is not read\): ([\s\S]*)$/, 'hostNotRegularRead', ['path']],
  [/^Not a regular file \(a device, a pipe or a socket is not written over\): ([\s\S]*)$/, 'hostNotRegularWrite', ['path']],
  [/^The file is read-only, so it was not replaced: ([\s\S]*)$/, 'hostReadOnlyFile', ['path']],
  [/^The project lists more than (\d+) entries\.$/, 'projTooManyFiles', ['limit']],
  [/^File too short to be a SID file\.$/, 'hostSidTooShort'],
  [/^Not a valid SID file \(missing PSID\/RSID header\)\.$/, 'hostSidNoHeader'],
  [/^The SID file's data offset (\S+) lies beyond the end of the file \((\d+) bytes\)\.$/, 'hostSidOffsetBeyond', ['offset', 'size']],
  [/^The file could not be opened\.$/, 'hostOpenFailed'],
  [/^The name is not valid UTF-8, so the file cannot be opened or saved under it: ([\s\S]*) \(invalid encoding\)\. Rename the file or choose another name\.$/, 'hostNameNotUtf8', ['path']],
  [/^The file is empty: ([\s\S]*)$/, 'hostFileEmpty', ['path']],
  [/^The file nests its values deeper than (\d+) levels, so it is not opened: ([\s\S]*)$/, 'hostJsonTooDeep', ['limit', 'path']],
  [/^The file is not readable JSON: it breaks off or goes wrong at line (\d+), column (\d+): ([\s\S]*)$/, 'hostJsonBroken', ['line', 'column', 'path']],
  [/^The file is not UTF-8 text, so it is not opened: ([\s\S]*)$/, 'hostNotUtf8', ['path']],
  [/^The file's symbolic links lead round in a loop, so it is not read: ([\s\S]*)$/, 'hostLinkLoop', ['path']],
  [/^The file was not found: ([\s\S]*)$/, 'hostAssetNotFound', ['path']],
  [/^The file lies outside the program's folder and the working folder, so it was not read: ([\s\S]*)$/, 'hostOutsideFile', ['path']],
  // the C64 Ultimate on the network
  [/^No device named (.*) was found on the network\.$/, 'hostDeviceNotFound', ['host']],
  [/^The device at (.*) cannot be reached or refused the connection\.$/, 'hostDeviceUnreachable', ['host']],
  [/^The device at (.*) did not answer in time \(timed out after (\d+) ms\)\.$/, 'hostDeviceTimedOut', ['host', 'ms']],
  [/^The connection to the device at (.*) broke off\.$/, 'hostDeviceBrokeOff', ['host']],
  [/^The device at (.*) did not send an HTTP answer that can be read\.$/, 'hostDeviceNotHttp', ['host']],
  [/^Authentication failed \(wrong password\?\)$/, 'hostUltimateAuthFailed'],
  [/^The C64 Ultimate address holds a control character \(such as a line break\)\. Enter it again in Settings\.$/, 'hostUltimateHostControl'],
  [/^The C64 Ultimate password holds a control character \(such as a line break\)\. Enter it again in Settings\.$/, 'hostUltimatePasswordControl'],
];

// Lines the host adds to c1541's own words after "c1541 error: ".
const C1541_NOTES = [
  [/^c1541 did not finish within (\S+) seconds and was stopped\.$/, 'hostC1541Stopped', ['seconds']],
  [/^no (\d+)-byte D64 image was made: (.*)$/, 'hostNoD64Image', ['size', 'path']],
  [/^(".*") is not in the disk's directory: c1541 did not write it\.$/, 'hostD64NotOnDisk', ['name']],
  [/^The disk's header \(track 18, sector 0\) is not that of a formatted disk: no drive can read the image\.$/, 'hostD64NoHeader'],
  [/^The disk's header does not hold the name (".*") and the ID (".*") asked for\.$/, 'hostD64OtherHeader', ['name', 'id']],
  [/^(".*") does not read back from the disk as it was written\.$/, 'hostD64NotAsWritten', ['name']],
];

function read(text, forms) {
  for (const [form, key, names = []] of forms) {
    const m = form.exec(text);
    if (m) return tf(key, Object.fromEntries(names.map((name, i) => [name, m[i + 1]])));
  }
  return null;
}

/** `text` from the host in the interface language when it is one of the host's own messages. */
export function hostMessage(text) {
  const s = String(text ?? '');
  const known = read(s, FORMS);
  if (known !== null) return known;
  // a disk image the device could not be sent: why, as the device's other failures say it
  if (s.startsWith('D64 mount: ')) return `${t('hostD64Mount')}: ${hostMessage(s.slice('D64 mount: '.length))}`;
  if (s.startsWith('c1541 error: ')) {
    const lines = s.slice('c1541 error: '.length).split('\n').map((line) => read(line, C1541_NOTES) ?? line);
    return `${t('hostC1541Error')}: ${lines.join('\n')}`;
  }
  return s;
}
