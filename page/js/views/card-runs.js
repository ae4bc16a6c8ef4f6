// The block list's runs and boxes: a long list stands its cards in runs of
// consecutive cards, leaves the runs far from view empty (lazy runs) and
// stands neighbouring empty runs in one box. A run not laid out yet stands as
// tall as its cards would: the heights of a bare card, folded or not, and the
// gap between cards are read from the style sheet (see cardSizes), so the
// list's estimate follows the cards' own rules and scale.

// A long list holds its cards in runs (`card-run`) of consecutive cards of one
// container: the browser neither styles nor lays out a run out of view (see the
// style sheet), so a render's layout grows with the cards near the view, not
// with the program. A short list keeps its cards as direct children.
export const RUNS_FROM = 120;
export const RUN_LENGTH = 12;
// A list longer still leaves the runs far from view empty (`data-lazy`): such
// a run holds its blocks only, as tall as their cards would stand, and gets
// the cards when it comes near or one of them is asked for (cardOfBlock). A
// render then makes elements for the cards near the view and one per run.
export const LAZY_FROM = 400;
// A list of thousands of cards stands neighbouring far runs in one empty box
// (`data-runs`), up to MERGED_RUNS of them: a render makes and watches a few
// dozen boxes instead of a run for every twelve blocks. A box comes apart into
// its runs when it comes near or a card of it is asked for.
export const MERGE_FROM = 1000;
const MERGED_RUNS = 16;

/** The runs of the last render left without cards, and the boxes that stand for several of them. */
const boxes = {
  /** @type {Map<HTMLElement, object[]>} the blocks of each run whose cards are not made yet */
  lazy: new Map(),
  /** @type {Map<string, HTMLElement>} the run of each block id whose card is not made yet */
  lazyOf: new Map(),
  /** @type {Map<HTMLElement, Array<[object[], number]>>} the runs (blocks, height) each box of far runs stands for */
  merged: new Map(),
};

/** Forgets the runs of the list drawn before (a render draws the list anew). */
export function forgetRuns() {
  boxes.lazy = new Map();
  boxes.lazyOf = new Map();
  boxes.merged = new Map();
}

// A run's height until it has been shown is that of its bare cards (their own
// size when skipped) and the gaps between them, in px: read from the style
// sheet once for each scale of the cards (`--block-scale` on the list).
let sizes = { card: 0, folded: 0, gap: 0 };
let sizedFor = null;

/**
 * Reads the height of a bare card, folded or not, and the gap between the
 * cards of a run from the computed style of a probe run standing in `list`
 * for the moment; a document without a style sheet gives 0 for each.
 */
export function cardSizes(list) {
  const key = list.style.getPropertyValue('--block-scale');
  if (sizedFor?.list === list && sizedFor.key === key) return sizes;
  const d = list.ownerDocument;
  const style = d.defaultView?.getComputedStyle;
  if (!style) return sizes;
  const run = d.createElement('div');
  run.className = 'card-run';
  const bare = (folded) => {
    const card = d.createElement('article');
    card.className = 'asm-block';
    card.setAttribute('data-far', '');
    card.setAttribute('data-collapsed', folded ? 'true' : 'false');
    return card;
  };
  run.append(bare(false), bare(true));
  list.append(run);
  const px = (text) => parseFloat(text) || 0;
  // a bare card is as tall as its content stands when skipped, with its padding and border
  const height = (card) => {
    const s = style.call(d.defaultView, card);
    return px(String(s.containIntrinsicBlockSize ?? '').split(' ').pop()) + px(s.paddingTop) + px(s.paddingBottom)
      + px(s.borderTopWidth) + px(s.borderBottomWidth);
  };
  sizes = { card: height(run.firstChild), folded: height(run.lastChild), gap: px(style.call(d.defaultView, run).rowGap) };
  run.remove();
  sizedFor = { list, key };
  return sizes;
}

/** How many cards a list of `program` shows, counted up to `limit`. */
export function shownCount(program, hidden, limit) {
  let shown = 0;
  for (let i = 0; i < program.length && shown < limit; i++) if (program[i] && !hidden[i] && !program[i].isBlankLine) shown += 1;
  return shown;
}

/**
 * Places cards and region wrappers into their containers, in runs when `runs`
 * is true. With `shellOf` (a list of lazy runs), `place.lazy` stands a block
 * in a run without its card: a run left with no card is a lazy one
 * (`place.lazyRuns`, [run, blocks]); the others get an empty card
 * (`shellOf(block, index)`) for each such block, added to `built`.
 */
export function runPlacer(d, runs, shellOf = null, built = null, merge = false) {
  const plain = (container, el) => container.append(el);
  plain.finish = () => {};
  plain.runs = null;
  plain.lazy = null;
  plain.lazyRuns = [];
  if (!runs) return plain;
  /** @type {Map<Node, {el: HTMLElement, n: number, px: number, later: Array}>} the open run of each container */
  const open = new Map();
  const all = [];
  const runIn = (container) => {
    let run = open.get(container);
    if (!run || run.n >= RUN_LENGTH) {
      run = { el: d.createElement('div'), n: 0, px: 0, later: [] };
      run.el.className = 'card-run';
      container.append(run.el);
      open.set(container, run);
      all.push(run);
    }
    return run;
  };
  const grow = (run, folded) => {
    run.px += (run.n ? sizes.gap : 0) + (folded ? sizes.folded : sizes.card);
    run.n += 1;
  };
  const place = (container, el) => {
    if (!el.classList.contains('asm-block')) {
      // a region wrapper stands between runs
      open.delete(container);
      container.append(el);
      return;
    }
    const run = runIn(container);
    run.el.append(el);
    grow(run, el.getAttribute('data-collapsed') === 'true');
  };
  place.runs = all;
  place.lazyRuns = [];
  place.lazy = shellOf ? (container, block, index) => {
    const run = runIn(container);
    run.later.push([run.n, block, index]);
    grow(run, Boolean(block.collapsed));
  } : null;
  place.finish = () => {
    for (const run of all) {
      if (run.later.length && run.later.length === run.n) {
        place.lazyRuns.push([run.el, run.later.map(([, block]) => block), run.px]);
        continue;
      }
      run.el.style.setProperty('contain-intrinsic-block-size', `auto ${run.px}px`);
      for (const [at, block, index] of run.later) {
        const card = shellOf(block, index);
        run.el.insertBefore(card, run.el.children[at] ?? null);
        built.push([index, card]);
      }
    }
    if (merge) mergeLazyRuns(d, place);
    // each stands as tall as its cards until they are made
    for (const [el, , px] of place.lazyRuns) lazyBox(el, px);
  };
  return place;
}

/** Marks `el` as an empty run, as tall as the cards it stands for. */
function lazyBox(el, px) {
  el.setAttribute('data-lazy', '');
  el.style.setProperty('contain-intrinsic-block-size', `auto ${px}px`);
  el.style.setProperty('min-height', `${px}px`);
}

/**
 * Stands each stretch of neighbouring lazy runs of `place` (up to
 * MERGED_RUNS) in one box, as tall as the runs and the gaps between them;
 * `place.runs` and `place.lazyRuns` then name the boxes in their place.
 */
function mergeLazyRuns(d, place) {
  const groups = [];
  let group = null;
  for (const entry of place.lazyRuns) {
    const last = group?.at(-1)[0];
    if (group && group.length < MERGED_RUNS && last.nextSibling === entry[0]) group.push(entry);
    else groups.push((group = [entry]));
  }
  const gone = new Set();
  const lazyRuns = [];
  for (const runs of groups) {
    if (runs.length === 1) {
      lazyRuns.push(runs[0]);
      continue;
    }
    const box = d.createElement('div');
    box.className = 'card-run';
    box.setAttribute('data-runs', String(runs.length));
    runs[0][0].before(box);
    for (const [el] of runs) {
      el.remove();
      gone.add(el);
    }
    const px = runs.reduce((sum, [, , h], k) => sum + (k ? sizes.gap : 0) + h, 0);
    lazyRuns.push([box, runs.flatMap(([, blocks]) => blocks), px, runs.map(([, blocks, h]) => [blocks, h])]);
  }
  place.lazyRuns = lazyRuns;
  const kept = place.runs.filter((run) => !gone.has(run.el));
  for (const [el, , , parts] of lazyRuns) if (parts) kept.push({ el });
  place.runs.splice(0, place.runs.length, ...kept);
}

/**
 * Puts the runs a box of far runs stands for in its place, each empty until
 * it comes near, watched by `watcher` (if any) instead of the box; returns them.
 */
export function splitMerged(box, watcher) {
  const parts = boxes.merged.get(box);
  if (!parts) return [];
  boxes.merged.delete(box);
  boxes.lazy.delete(box);
  const d = box.ownerDocument;
  const runs = parts.map(([blocks, px]) => {
    const run = d.createElement('div');
    run.className = 'card-run';
    lazyBox(run, px);
    boxes.lazy.set(run, blocks);
    for (const b of blocks) if (b.id !== undefined) boxes.lazyOf.set(String(b.id), run);
    return run;
  });
  watcher?.unobserve(box);
  box.replaceWith(...runs);
  if (watcher) for (const run of runs) watcher.observe(run);
  return runs;
}

/** The lazy run that holds the block of `id` (a box of far runs comes apart first, see splitMerged), or undefined. */
export function lazyRunOf(id, watcher) {
  const run = boxes.lazyOf.get(id);
  if (run && boxes.merged.has(run)) splitMerged(run, watcher);
  return boxes.lazyOf.get(id);
}

/** Whether the block of `id` stands in a lazy run, its card not made yet. */
export const waitsInRun = (id) => boxes.lazyOf.has(id);

/** Whether `el` is a box of far runs. */
export const isMergedBox = (el) => boxes.merged.has(el);

/** Notes the runs `place` left without cards. */
export function noteLazyRuns(place) {
  for (const [run, blocks, , parts] of place.lazyRuns) {
    boxes.lazy.set(run, blocks);
    if (parts) boxes.merged.set(run, parts);
    for (const b of blocks) if (b.id !== undefined) boxes.lazyOf.set(String(b.id), run);
  }
}

/**
 * Fills a lazy run with a card for each of its blocks still in `program`
 * (`cardFor(block, index)`, numbered as in `program`). Answers whether the
 * run was lazy.
 */
export function drawLazyRun(run, program, cardFor) {
  const blocks = boxes.lazy.get(run);
  if (!blocks) return false;
  boxes.lazy.delete(run);
  run.removeAttribute('data-lazy');
  run.style.removeProperty('min-height');
  let from = 0;
  for (const b of blocks) {
    if (b.id !== undefined) boxes.lazyOf.delete(String(b.id));
    // the blocks stand in program order: each is found after the one before
    const index = program[from] === b ? from : program.indexOf(b, from);
    if (index < 0) continue;
    from = index + 1;
    run.append(cardFor(b, index));
  }
  return true;
}

const cardPx = (card) => (card.getAttribute('data-collapsed') === 'true' ? sizes.folded : sizes.card);

/** A new run holding `cards`, sized like the render's runs. */
function makeRun(d, cards) {
  const run = d.createElement('div');
  run.className = 'card-run';
  run.append(...cards);
  const px = cards.reduce((sum, card, k) => sum + (k ? sizes.gap : 0) + cardPx(card), 0);
  run.style.setProperty('contain-intrinsic-block-size', `auto ${px}px`);
  return run;
}

/**
 * The cards of `blocks` (program indexes from `from`), each REGION followed
 * by the wrapper that holds its group, placed by `place` into a fragment.
 * `cardOf(block, index, ordinal)` gives each shown block its card. Returns
 * the fragment and the cards, with their program indexes.
 */
export function buildCards(d, blocks, from, hidden, cardOf, place, built = []) {
  return cardsInSteps(d, blocks, from, hidden, cardOf, place, built).step(Infinity);
}

/**
 * `buildCards` made in steps: `step(n)` takes the next n blocks and answers
 * null, or what `buildCards` answers once every block is taken.
 */
export function cardsInSteps(d, blocks, from, hidden, cardOf, place, built = []) {
  const root = d.createDocumentFragment();
  let shown = 0;
  let k = 0;
  const stack = [];
  const innermost = () => {
    for (let j = stack.length - 1; j >= 0; j--) if (stack[j]) return stack[j];
    return root;
  };
  const take = (b) => {
    const i = from + k;
    let wrapper = null;
    if (b.isRegionMacro) {
      wrapper = !hidden[k] && !b.regionCollapsed ? d.createElement('div') : null;
      if (wrapper) wrapper.className = 'region-wrapper';
      stack.push(wrapper);
    } else if (b.isEndRegionMacro) stack.pop();
    if (hidden[k] || b.isBlankLine) return;

    const card = cardOf(b, i, shown);
    shown += 1;
    if (!card) {
      // a card made later (see runPlacer); a REGION always has its own
      place.lazy(innermost(), b, i);
      return;
    }
    built.push([i, card]);
    if (b.isRegionMacro) {
      const outer = stack.length >= 2 ? stack[stack.length - 2] : null;
      const container = outer || root;
      place(container, card);
      if (wrapper) place(container, wrapper);
    } else {
      place(innermost(), card);
    }
  };
  return {
    step(n) {
      const end = Math.min(blocks.length, k + n);
      for (; k < end; k++) if (blocks[k]) take(blocks[k]);
      if (k < blocks.length) return null;
      place.finish();
      return { root, built, shown };
    },
  };
}

/**
 * Puts the new cards (`root`, a fragment) beside the anchor card, in its
 * container. Cards that came in runs of their own (`runs`) split the
 * anchor's run at the place, so each run stays short.
 */
export function placeCards(d, anchor, root, runs, cards, watcher) {
  const ref = anchor.after ? anchor.after.nextSibling : anchor.before;
  const parent = (anchor.after ?? anchor.before).parentNode;
  const inRun = parent.classList.contains('card-run');
  if (!runs) {
    parent.insertBefore(root, ref);
    if (!inRun && watcher) for (const card of cards) watcher.observe(card);
    return;
  }
  const container = parent.parentNode;
  const next = parent.nextSibling;
  const observed = [...runs];
  if (ref) {
    const rest = [];
    for (let n = ref; n; n = n.nextSibling) rest.push(n);
    const run = makeRun(d, rest);
    root.append(run);
    observed.push(run);
  }
  container.insertBefore(root, next);
  if (!parent.firstChild) parent.remove();
  if (watcher) for (const run of observed) watcher.observe(run);
}

