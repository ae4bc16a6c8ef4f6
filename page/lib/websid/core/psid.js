// PSID and RSID tune headers (versions 1 to 4): big-endian numbers, a $76
// byte header in version 1 and $7C bytes from version 2 on.

const MAX_SONGS = 256;

const text = (bytes, at) => {
  let end = at;
  while (end < at + 32 && bytes[end] !== 0) end++;
  return new TextDecoder('latin1').decode(bytes.subarray(at, end));
};

/**
 * Reads a tune's header and places its data: {ok: true, tune} or
 * {ok: false, error}. `tune` holds the header fields, `load` (the address the
 * data starts at), `data` (the bytes placed there, without a load address).
 */
export function parseSidHeader(input) {
  const bytes = input instanceof Uint8Array ? input : Uint8Array.from(input ?? []);
  if (bytes.length < 0x76) return { ok: false, error: 'too small for a tune header' };
  const magic = String.fromCharCode(...bytes.subarray(0, 4));
  if (magic !== 'PSID' && magic !== 'RSID') return { ok: false, error: 'not a PSID or RSID tune' };
  const word = (at) => (bytes[at] << 8) | bytes[at + 1];
  const version = word(4);
  const offset = word(6);
  if (version < 1 || version > 4) return { ok: false, error: `unknown version ${version}` };
  if (magic === 'RSID' && version < 2) return { ok: false, error: 'an RSID tune needs version 2 or later' };
  const headerSize = version === 1 ? 0x76 : 0x7c;
  if (offset < headerSize || offset > bytes.length) return { ok: false, error: 'the data offset lies outside the file' };
  if (bytes.length < headerSize) return { ok: false, error: 'the header is cut short' };
  let load = word(8);
  let data = bytes.subarray(offset);
  if (load === 0) {
    if (data.length < 2) return { ok: false, error: 'the data has no load address' };
    load = data[0] | (data[1] << 8);
    data = data.subarray(2);
  }
  if (data.length === 0) return { ok: false, error: 'the tune holds no data' };
  if (load + data.length > 0x10000) return { ok: false, error: 'the data runs past $FFFF' };
  // a count of 0 means one song, and at most 256 can be chosen; a start song
  // outside the count starts the first, as the common players read them
  const songs = Math.min(Math.max(word(0x0e), 1), MAX_SONGS);
  const start = word(0x10);
  const speed = ((bytes[0x12] << 24) | (bytes[0x13] << 16) | (bytes[0x14] << 8) | bytes[0x15]) >>> 0;
  const flags = version >= 2 ? word(0x76) : 0;
  const init = word(0x0a) || load;
  return {
    ok: true,
    tune: {
      rsid: magic === 'RSID',
      version,
      load,
      data,
      init,
      play: word(0x0c),
      songs,
      startSong: start >= 1 && start <= songs ? start : 1,
      speed,
      name: text(bytes, 0x16),
      author: text(bytes, 0x36),
      released: text(bytes, 0x56),
      clock: (flags >> 2) & 3, // 1 PAL, 2 NTSC, 3 either, 0 not said
      model: (flags >> 4) & 3,
    },
  };
}

/** Whether `song` (1-based) is timed by CIA 1 rather than the 50 Hz frame. */
export function songUsesCia(tune, song) {
  if (tune.rsid) return true;
  return Boolean((tune.speed >>> Math.min(song - 1, 31)) & 1);
}
