// The command panel beside the Orvane editor: the reference rows the search
// field finds, one button each, and the card of the selected row. Every text
// goes in as text, never as markup.
import { t } from '../shell/i18n.js';
import { _NQ_COMMAND_REFERENCE } from './command-reference.js';
import { _NQ_FUNCTIONS, nqDescription, nqMatchingRows } from './words.js';


// the selected row's name; lives as long as the page
let selected = 'print';

/** The name of the selected row. */
export const nqSelectedCommand = () => selected;

/** Selects a row by name (tests and the list's buttons). */
export function nqSelectCommand(name) {
  selected = String(name);
}

const node = (doc, tag, className, text) => {
  const el = doc.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
};

function listButton(doc, row, active) {
  const button = node(doc, 'button', active ? 'nq-command-item active' : 'nq-command-item');
  button.type = 'button';
  button.dataset.command = row.name;
  button.setAttribute('aria-pressed', String(active));
  button.append(node(doc, 'strong', 'nq-command-name', row.name), node(doc, 'span', 'nq-command-syntax', row.syntax.split('\n')[0]));
  button.addEventListener('click', () => {
    selected = row.name;
    _nqRenderCommandReference(doc);
  });
  return button;
}

/**
 * Whether a row's syntax opens a block: a body indented under it and a last
 * line on the keyword that closes it (end, next, until, endtype). A row with
 * several forms of one statement (print, poke) is no block.
 */
export function nqOpensBlock(syntax) {
  const lines = String(syntax).split('\n');
  return lines.some((l) => /^\s+\S/.test(l)) && /^(?:end|next|until|endtype)\b/.test(lines[lines.length - 1].trim());
}

/**
 * Whether a row's syntax is a function's: every form is a call with its
 * parentheses (waitkey(), peek(address)) or a lone word that gives a value
 * (sprhit, mouse_x). Such a form stands in an expression, never alone.
 */
export function nqGivesValue(syntax) {
  return String(syntax).split('\n').every((line) => {
    const form = line.trim();
    const word = /^[a-z_][a-z0-9_]*\$?/i.exec(form)?.[0] ?? '';
    return word !== '' && (form.slice(word.length).startsWith('(') || (form === word && _NQ_FUNCTIONS.has(word)));
  });
}

const usageHint = (syntax) => (nqOpensBlock(syntax) ? 'nqBlockCommandHint' : nqGivesValue(syntax) ? 'nqFunctionHint' : 'nqSingleCommandHint');

function card(doc, row) {
  const code = node(doc, 'pre', 'nq-command-code');
  code.append(node(doc, 'code', '', row.syntax));
  return [
    node(doc, 'h4', 'nq-command-title', row.name.toUpperCase()),
    node(doc, 'p', 'nq-command-label', t('nqDescriptionLabel')),
    node(doc, 'p', 'nq-command-description', nqDescription(row)),
    node(doc, 'p', 'nq-command-label', t('nqSyntaxLabel')),
    code,
    node(doc, 'p', 'nq-command-label', t('nqUsageLabel')),
    node(doc, 'p', 'nq-command-usage', t(usageHint(row.syntax))),
  ];
}

/** Rebuilds the list and the card from the search field and the selected row. */
export function _nqRenderCommandReference(doc = globalThis.document) {
  const list = doc?.getElementById('nq-command-list');
  const detail = doc?.getElementById('nq-command-detail');
  if (!list || !detail) return;
  const matches = nqMatchingRows(doc.getElementById('nq-command-search')?.value ?? '', _NQ_COMMAND_REFERENCE);
  if (matches.length === 0) {
    list.replaceChildren(node(doc, 'p', 'nq-command-empty', t('nqNoMatchingCommands')));
    const code = node(doc, 'pre', 'nq-command-code');
    code.append(node(doc, 'code', '', t('nqNoCommandSelected')));
    detail.replaceChildren(code, node(doc, 'p', 'nq-command-usage', t('nqTryAnotherSearch')));
    return;
  }
  const row = matches.find((r) => r.name === selected) ?? matches[0];
  selected = row.name;
  list.replaceChildren(...matches.map((r) => listButton(doc, r, r === row)));
  detail.replaceChildren(...card(doc, row));
}
