// The parts every block card is cloned from, and how a card's parts are
// found and written. It keeps one cache: the template, with the texts every
// card carries (its buttons' labels) written in; it is made anew when those
// texts change (a language change) or the list stands in another document.

import { t } from '../shell/i18n.js';

/** The template and the texts written in it: {parts, key, labels}, or null before the first render. */
let template = null;

/** Texts every card carries, looked up once per render. */
function cardLabels() {
  return {
    breakpoint: t('breakpointToggle'), expand: t('expand'), collapse: t('collapse'), drag: t('dragBlock'),
    up: t('moveUp'), down: t('moveDown'), remove: t('delete'),
  };
}

/** Looks up the texts every card carries and makes the template of `d` anew when they or the document changed. */
export function prepareTemplate(d) {
  const labels = cardLabels();
  const key = Object.values(labels).join('\n');
  if (!template || template.parts.ownerDocument !== d || template.key !== key) template = { parts: makeTemplate(d, labels), key, labels };
  else template.labels = labels;
}

/** The parts every card is cloned from, with the texts all cards share (so a card only writes its own), or null before the first render. */
export const cardTemplate = () => template?.parts ?? null;

/** Whether the template was made for the document `d`. */
export const templateIn = (d) => template?.parts.ownerDocument === d;

/** The texts every card carries, as the last render looked them up. */
export const cardTexts = () => template?.labels ?? cardLabels();

function makeTemplate(d, labels) {
  const el = (tag, className, text) => {
    const e = d.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const button = (className, glyph, action) => {
    const b = el('button', `block-btn ${className}`, glyph);
    b.type = 'button';
    b.dataset.action = action;
    return b;
  };
  const handle = el('div', 'drag-handle', '≡');
  handle.setAttribute('aria-label', labels.drag);
  const main = el('div', 'block-main');
  const top = el('div', 'block-topline');
  const titles = el('div', 'block-title-group');
  const comment = el('span', 'block-inline-comment');
  comment.hidden = true;
  const mark = el('span', 'block-error-mark');
  mark.hidden = true;
  titles.append(el('span', 'block-mnemonic'), el('span', 'collapsed-operand'), el('span', 'block-category'), comment, mark);
  const toggle = button('collapse-toggle', '▾', 'collapse');
  toggle.setAttribute('aria-label', labels.collapse);
  top.append(titles, toggle);
  const body = el('div', 'block-body');
  const inner = el('div', 'block-body-inner');
  const controls = el('div', 'block-controls');
  const field = el('label', 'inline-field');
  const input = el('input', 'block-operand');
  input.type = 'text';
  input.spellcheck = false;
  field.append(el('span', 'inline-field-caption', 'Operandus'), input);
  controls.append(field);
  inner.append(controls, el('span', 'block-description-label'), el('p', 'block-description'));
  body.append(inner);
  main.append(top, body);
  const actions = el('div', 'block-actions');
  // the waste-bin drawing is the button's own mask (style sheet): no elements per card
  const buttons = [button('bp-toggle', '●', 'breakpoint'), button('move-up', '↑', 'move-up'), button('move-down', '↓', 'move-down'),
    button('delete', undefined, 'delete')];
  [labels.breakpoint, labels.up, labels.down, labels.remove].forEach((label, k) => buttons[k].setAttribute('aria-label', label));
  actions.append(...buttons);
  const parts = d.createDocumentFragment();
  parts.append(handle, main, actions);
  return parts;
}

export function setText(el, text) {
  if (el && el.textContent !== text) el.textContent = text;
}

/** An element shown or hidden: only a change is written, so a keystroke leaves the card's other parts as they were. */
export function setHidden(el, hidden) {
  if (el.hidden !== hidden) el.hidden = hidden;
}

export function setAttr(el, name, value) {
  if (el.getAttribute(name) !== value) el.setAttribute(name, value);
}

/** The parts of a card the render writes, found by position (cheaper than a search per part). */
export function cardParts(card) {
  const [handle, main, actions] = card.children;
  const [top, body] = main.children;
  const titles = top.firstElementChild;
  const toggle = top.lastElementChild;
  const [mnemonic, operand, category, comment, mark] = titles.children;
  const [controls, descLabel, desc] = body.firstElementChild.children;
  const field = controls.firstElementChild;
  return { handle, actions, top, toggle, mnemonic, operand, category, comment, mark, descLabel, desc, field };
}
