// The splash screen shown while the page composes: "READY." typed letter by
// letter, revealed once the fonts are in (or after 1.5 s), its loader bar
// filling for 2.4 s, then faded out and removed; the welcome message follows.
const el = (id) => globalThis.document?.getElementById(id) ?? null;

export const SPLASH_TIMING = Object.freeze({
  typeDelayMs: 700,
  letterMinMs: 80,
  letterMaxMs: 120,
  revealFallbackMs: 1500,
  loaderMs: 2400,
  hardLimitMs: 8000,
  fadeMs: 500,
});

/**
 * Runs the splash. `afterHide` runs once the screen is gone. Returns a handle
 * whose `done` promise settles at that point.
 */
export function runSplash({ afterHide, random = Math.random, fontsReady } = {}) {
  const splash = el('splash');
  const timing = SPLASH_TIMING;
  let resolveDone;
  const done = new Promise((resolve) => {
    resolveDone = resolve;
  });
  if (!splash) {
    afterHide?.();
    resolveDone();
    return { done };
  }
  const doc = splash.ownerDocument;
  doc.documentElement.classList.add('splash-active');

  // typing "READY."
  const ready = el('splash-ready-text');
  const cursor = el('splash-cursor');
  const word = 'READY.';
  let typed = 0;
  cursor?.classList.add('typing');
  const typeNext = () => {
    if (!ready || typed >= word.length) {
      cursor?.classList.remove('typing');
      return;
    }
    typed += 1;
    ready.textContent = word.slice(0, typed);
    if (typed < word.length) {
      setTimeout(typeNext, timing.letterMinMs + random() * (timing.letterMaxMs - timing.letterMinMs));
    } else {
      cursor?.classList.remove('typing');
    }
  };
  setTimeout(typeNext, timing.typeDelayMs);

  let hidden = false;
  const hide = () => {
    if (hidden) return;
    hidden = true;
    splash.classList.add('fade-out');
    setTimeout(() => {
      splash.remove();
      doc.documentElement.classList.remove('splash-active');
      try {
        afterHide?.();
      } finally {
        resolveDone();
      }
    }, timing.fadeMs);
  };
  setTimeout(hide, timing.hardLimitMs);

  let revealed = false;
  const reveal = () => {
    if (revealed) return;
    revealed = true;
    splash.classList.add('ready');
    const fill = el('splash-loader-fill');
    if (!fill) {
      setTimeout(hide, timing.loaderMs);
      return;
    }
    fill.addEventListener('animationend', hide, { once: true });
    // an engine that runs no animation still hides the screen
    setTimeout(hide, timing.loaderMs + 200);
  };
  const raf = globalThis.requestAnimationFrame ?? ((cb) => setTimeout(cb, 16));
  const fonts = fontsReady ?? doc.fonts?.ready;
  if (fonts && typeof fonts.then === 'function') fonts.then(() => raf(reveal), () => {});
  setTimeout(reveal, timing.revealFallbackMs);
  return { done };
}
