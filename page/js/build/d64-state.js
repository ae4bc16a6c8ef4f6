// The D64 export dialog's state: the program and side texts of the current
// opening, the extra files in disk order, the run target, the remembered
// names, and the extras a loaded program file or sample names but whose
// bytes are read only when the dialog next opens.

/**
 * D64ExtraFile: {name, sourcePath, bytes, loadAddress, decompressAddress, crunch}
 * (`bytes` is never stored; the two addresses are hexadecimal texts, empty for none).
 */
export const d64ExportState = {
  /** @type {Uint8Array | number[] | null} the program, load-address header included; null while closed */
  prgBytes: null,
  /** @type {object | null} debugger texts for beside the image */
  sidecars: null,
  /** @type {object[]} */
  extras: [],
  /** @type {boolean | 'ultimate'} false: save; true: run in VICE; "ultimate": run on C64 Ultimate */
  runMode: false,
  diskName: '',
  progName: '',
  /** @type {object[] | null} */
  _pendingExtras: null,
  _pendingExtrasBaseDir: '',
};
