// Registers the entry points of the assembly-text area for the other areas:
// the reader and writer of the source dialect, the rebuild from the text
// editor's text, and the insert of generated source by the asset editors.

import { provide } from '../shell/hooks.js';
import { parseExpertText, _addSrcLineToBlocks } from './reader.js';
import { _blockToExpertLine, _blockToExpertSourceLine, _expertProgramText } from './writer.js';
import { parseAsmText, _importMakeEndRegion } from './import.js';
import {
  _expertBuildProgram, _expertBuildProgramFromText, _expertStampRegionFoldSignatures, _expertCopyRegionFoldState,
  exportAsmToBlocks, _expertRemoveTaggedBlocks,
} from './rebuild.js';

/** Call once at start-up. */
export function setupTextArea() {
  provide({
    parseExpertText,
    _addSrcLineToBlocks,
    _blockToExpertLine,
    _blockToExpertSourceLine,
    _expertProgramText,
    parseAsmText,
    _importMakeEndRegion,
    _expertBuildProgram,
    _expertBuildProgramFromText,
    _expertStampRegionFoldSignatures,
    _expertCopyRegionFoldState,
    exportAsmToBlocks,
    _expertRemoveTaggedBlocks,
  });
}
