// What a drawing reads of other blocks: the user's macros, and the names and
// values blocks define (CONST values and names, loop and label names). The
// block list draws each card within `drawReading` and, after a change of one
// of those, makes anew only the cards that read it. Whatever looks them up
// while a card is drawn says so with `noteOthersRead`.
export const READS_MACROS = 1;
export const READS_NAMES = 2;

let depth = 0;
let read = 0;

/** Notes, within `drawReading`, that the drawing read `what` (READS_MACROS or READS_NAMES). */
export function noteOthersRead(what) {
  if (depth) read |= what;
}

/** Runs `draw`; answers what it read of other blocks (READS_MACROS and READS_NAMES bits, 0 for nothing). */
export function drawReading(draw) {
  const outer = read;
  read = 0;
  depth += 1;
  let mine = 0;
  try {
    draw();
  } finally {
    depth -= 1;
    mine = read;
    read = outer | mine;
  }
  return mine;
}
