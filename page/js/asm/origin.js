// The program origin: the first readable top-level ORG outside macro
// definitions, the addresses of every such ORG, and the SYS address a
// generated BASIC start line uses for an origin.

import { formatAddress } from './numbers.js';
import { parseAddressValue } from './readers.js';

export const defaultOrigin = 0x0801;

/** Calls visit(block) for every ORG with an address outside macro definitions, until it returns true. */
function eachTopLevelOrg(blocks, visit) {
  let inMacro = false;
  for (const block of blocks || []) {
    if (block?.isMacroDefStart) inMacro = true;
    else if (block?.isMacroDefEnd) inMacro = false;
    else if (!inMacro && block?.isOrgMacro && String(block.orgAddress ?? '').trim() !== '' && visit(block)) return;
  }
}

/** The ORG block that gives the program its origin (the first readable top-level ORG), or null. */
export function findOriginOrgBlock(blocks) {
  let found = null;
  eachTopLevelOrg(blocks, (b) => {
    const v = parseAddressValue(b.orgAddress);
    if (v !== null && v >= 0 && v <= 0xFFFF) found = b;
    return found !== null;
  });
  return found;
}

/** The program origin: the first readable top-level ORG, else $0801. */
export function parseOriginValue(blocks) {
  const org = findOriginOrgBlock(blocks);
  const value = org ? parseAddressValue(org.orgAddress) : defaultOrigin;
  return { value, text: formatAddress(value), error: '' };
}

/** The address texts of every top-level ORG as written, upper case ("0801" when there is none). */
export function originAddressTexts(blocks) {
  const rows = [];
  eachTopLevelOrg(blocks, (b) => {
    rows.push(String(b.orgAddress).trim().toUpperCase());
    return false;
  });
  return rows.length ? rows : ['0801'];
}

/** Where a generated BASIC start line's SYS points for a program origin. */
export const getSysAddressForOrigin = (origin) => (origin >= 0x080D ? origin : 0x080D);

/** Where a program without a start line runs: its origin, or $C000 when that is the BASIC area's $0801. */
export const runAddressWithoutBasic = (origin) => (origin === 0x0801 ? 0xC000 : origin);
