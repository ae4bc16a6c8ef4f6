// The Magic Desk cartridge image (CRT hardware type 19): eight 8 KiB ROM
// banks switched through $DE00, and in bank 0 a small loader that the C64
// starts at power-on. The loader copies the program body out of the banks to
// its load address, switches the cartridge off and calls the program.
//
// Everything the loader does after its first write to $DE00 runs from RAM:
// that write replaces the ROM the next instruction would be fetched from. So
// the loader first copies its loop and exit to $0110 and runs them there. The
// program is called with JSR, so a final RTS comes back to an endless loop in
// that RAM code instead of running off an empty stack; and with interrupts on,
// as a program started with RUN finds them: the system interrupt is what reads
// the keyboard, so a program waiting for a key would otherwise wait for ever.

export const MAGIC_DESK_BANK_SIZE = 0x2000;
export const MAGIC_DESK_BANK_COUNT = 8;
export const MAGIC_DESK_LOADER_SIZE = 0x80;
export const MAGIC_DESK_MAX_PAYLOAD = MAGIC_DESK_BANK_COUNT * MAGIC_DESK_BANK_SIZE - MAGIC_DESK_LOADER_SIZE;
export const MAGIC_DESK_IMAGE_SIZE = 64 + MAGIC_DESK_BANK_COUNT * (16 + MAGIC_DESK_BANK_SIZE);
export const MAGIC_DESK_DEFAULT_NAME = 'ZK CART';

// Where the loader's RAM part runs; the stack page keeps it out of every body.
export const MAGIC_DESK_RAM_CODE = 0x0110;

const BODY_IN_BANK0 = MAGIC_DESK_BANK_SIZE - MAGIC_DESK_LOADER_SIZE;

/**
 * The most body bytes that can go to RAM from `loadAddress` on: the loader's
 * zero page and its RAM code sit below $0200, the I/O chips (the cartridge's
 * own $DE00 among them) at $D000-$DFFF, and nothing may run past $FFFF.
 */
export function magicDeskRoomAt(loadAddress) {
  const load = loadAddress & 0xFFFF;
  let room = 0;
  if (load >= 0x0200 && load < 0xD000) room = 0xD000 - load;
  else if (load >= 0xE000) room = 0x10000 - load;
  return Math.min(room, MAGIC_DESK_MAX_PAYLOAD);
}

function loaderRamCode(entry) {
  const el = entry & 0xFF;
  const eh = (entry >> 8) & 0xFF;
  const stop = MAGIC_DESK_RAM_CODE + 0x39;
  // LL = copy loop at $0110; the bank switch is the only way the source
  // pointer leaves $8000-$9FFF, and the byte count is checked before it
  return [
    0xB1, 0xFB, // $0110 LDA ($FB),Y        copy one byte (Y stays 0)
    0x91, 0xFD, //       STA ($FD),Y
    0xE6, 0xFD, //       INC $FD            destination + 1
    0xD0, 0x02, //       BNE +2
    0xE6, 0xFE, //       INC $FE
    0xA5, 0x02, //       LDA $02            bytes left - 1
    0xD0, 0x02, //       BNE +2
    0xC6, 0x03, //       DEC $03
    0xC6, 0x02, //       DEC $02
    0xA5, 0x02, //       LDA $02            none left: leave
    0x05, 0x03, //       ORA $03
    0xF0, 0x16, //       BEQ $013E
    0xE6, 0xFB, //       INC $FB            source + 1
    0xD0, 0xE4, //       BNE $0110
    0xE6, 0xFC, //       INC $FC
    0xA5, 0xFC, //       LDA $FC            source reached $A000?
    0xC9, 0xA0, //       CMP #$A0
    0xD0, 0xDC, //       BNE $0110
    0xE6, 0x04, //       INC $04            next bank (1 to 7)
    0xA9, 0x80, //       LDA #$80           source back to $8000
    0x85, 0xFC, //       STA $FC
    0xA5, 0x04, //       LDA $04
    0xD0, 0x02, //       BNE $0140
    0xA9, 0x80, // $013E LDA #$80           none left: bit 7, cartridge off
    0x8D, 0x00, 0xDE, // $0140 STA $DE00    select the bank, or switch off
    0x10, 0xCB, //       BPL $0110          a bank: copy on
    0x58, //             CLI                as after RUN: the system interrupt scans the keys
    0x20, el, eh, //     JSR entry
    0x4C, stop & 0xFF, stop >> 8, // $0149 JMP $0149   where the program's RTS ends
  ];
}

/**
 * Bank 0 of the image: vectors, signature, loader, and the first body bytes
 * from $8080. Answers the bank and how many body bytes it holds.
 */
export function buildMagicDeskLoaderBank0(loadAddress, bodyLength, entryAddress, payload) {
  const bank = new Uint8Array(MAGIC_DESK_BANK_SIZE);
  const ll = loadAddress & 0xFF;
  const lh = (loadAddress >> 8) & 0xFF;
  const nl = bodyLength & 0xFF;
  const nh = (bodyLength >> 8) & 0xFF;
  const ram = loaderRamCode(entryAddress);
  const romCopy = 0x8044; // where the RAM code is kept in the ROM
  const head = [
    0x09, 0x80, 0x09, 0x80, // cold and warm start: $8009
    0xC3, 0xC2, 0xCD, 0x38, 0x30, // CBM80
    0x78, // $8009 SEI
    0xA2, 0xFF, 0x9A, // LDX #$FF, TXS
    0xD8, // CLD
    0x20, 0xA3, 0xFD, // JSR IOINIT
    0x20, 0x50, 0xFD, // JSR RAMTAS
    0x20, 0x15, 0xFD, // JSR RESTOR
    0x20, 0x5B, 0xFF, // JSR CINT
    0xA9, 0x80, 0x85, 0xFB, 0xA9, 0x80, 0x85, 0xFC, // $801A source = $8080
    0xA9, ll, 0x85, 0xFD, 0xA9, lh, 0x85, 0xFE, // $8022 destination = load address
    0xA9, nl, 0x85, 0x02, 0xA9, nh, 0x85, 0x03, // $802A bytes left = body length
    0xA9, 0x00, 0x85, 0x04, // $8032 bank = 0
    0xA0, ram.length, // $8036 LDY #length       copy the RAM code down,
    0xB9, (romCopy - 1) & 0xFF, (romCopy - 1) >> 8, // LDA $8043,Y   ending with Y = 0
    0x99, (MAGIC_DESK_RAM_CODE - 1) & 0xFF, (MAGIC_DESK_RAM_CODE - 1) >> 8, // STA $010F,Y
    0x88, // DEY
    0xD0, 0xF7, // BNE $8038
    0x4C, MAGIC_DESK_RAM_CODE & 0xFF, MAGIC_DESK_RAM_CODE >> 8, // JMP $0110
  ];
  const loader = [...head, ...ram];
  if (loader.length !== MAGIC_DESK_LOADER_SIZE) throw new Error(`loader is ${loader.length} bytes`);
  bank.set(loader, 0);
  const inBank0 = Math.min(bodyLength, BODY_IN_BANK0);
  bank.set(payload.subarray(0, inBank0), MAGIC_DESK_LOADER_SIZE);
  return { bank, bytesInBank0: inBank0 };
}

function put32(out, at, value) {
  out[at] = (value >>> 24) & 0xFF;
  out[at + 1] = (value >>> 16) & 0xFF;
  out[at + 2] = (value >>> 8) & 0xFF;
  out[at + 3] = value & 0xFF;
}

function put16(out, at, value) {
  out[at] = (value >> 8) & 0xFF;
  out[at + 1] = value & 0xFF;
}

function cartridgeName(name) {
  const out = new Uint8Array(32).fill(0x20);
  const bytes = new TextEncoder().encode(String(name || MAGIC_DESK_DEFAULT_NAME).toUpperCase());
  out.set(bytes.subarray(0, 32));
  return out;
}

/**
 * The whole CRT image of a program body (without its two-byte PRG header).
 * The caller checks the body's length first (1 to MAGIC_DESK_MAX_PAYLOAD).
 */
export function buildMagicDeskCrt(payload, loadAddress, entryAddress, name = MAGIC_DESK_DEFAULT_NAME) {
  const body = payload instanceof Uint8Array ? payload : Uint8Array.from(payload);
  const image = new Uint8Array(MAGIC_DESK_IMAGE_SIZE);
  image.set(new TextEncoder().encode('C64 CARTRIDGE   '), 0);
  put32(image, 0x10, 0x40);
  put16(image, 0x14, 0x0100);
  put16(image, 0x16, 19);
  image[0x18] = 0x00; // EXROM
  image[0x19] = 0x01; // GAME
  image.set(cartridgeName(name), 0x20);

  const { bank: bank0, bytesInBank0 } = buildMagicDeskLoaderBank0(loadAddress, body.length, entryAddress, body);
  let used = bytesInBank0;
  for (let b = 0; b < MAGIC_DESK_BANK_COUNT; b++) {
    const at = 64 + b * (16 + MAGIC_DESK_BANK_SIZE);
    image.set(new TextEncoder().encode('CHIP'), at);
    put32(image, at + 4, 16 + MAGIC_DESK_BANK_SIZE);
    put16(image, at + 8, 0);
    put16(image, at + 10, b);
    put16(image, at + 12, 0x8000);
    put16(image, at + 14, MAGIC_DESK_BANK_SIZE);
    if (b === 0) {
      image.set(bank0, at + 16);
    } else {
      const part = body.subarray(used, used + MAGIC_DESK_BANK_SIZE);
      image.set(part, at + 16);
      used += part.length;
    }
  }
  return image;
}
