// The disk export settings of the page: what the D64 dialog puts on a disk
// besides the program. One record, filled by the dialog, a loaded program
// file, a loaded sample and the editors that hand over extra files.

/**
 * @typedef {object} D64ExtraFile
 * @property {string} name the disk file name (upper case, at most 16 characters in the dialog)
 * @property {string} sourcePath where the bytes were read from, or a description
 * @property {number[]} [bytes] the file's contents; never stored
 * @property {string} loadAddress hexadecimal text, empty for none
 * @property {string} decompressAddress hexadecimal text, empty for none
 * @property {boolean} crunch whether the file is packed before it is written
 */

export const d64ExportState = {
  /** @type {Uint8Array | number[] | null} the program, load address included; null while the dialog is closed */
  prgBytes: null,
  /** @type {object | null} the debugger's side files */
  sidecars: null,
  /** @type {D64ExtraFile[]} in disk order */
  extras: [],
  /** @type {false | true | 'ultimate'} save, run in VICE, or run on the hardware */
  runMode: false,
  diskName: '',
  progName: '',
  /** @type {number | null} the tab the names were loaded or confirmed for; null: not tied to one */
  namesTabId: null,
  /** @type {string | null} the document's own name when the names were confirmed */
  namesOwn: null,
  /** @type {D64ExtraFile[] | null} extras named by a loaded file, read when the dialog next opens */
  _pendingExtras: null,
  /** folder of that file, for their relative paths */
  _pendingExtrasBaseDir: '',
};
