// The project tree's icons and its remove button.
import { t } from '../shell/i18n.js';

const SVG_NS = 'http://www.w3.org/2000/svg';

/** The tree's icons: path data in a 16 px box. */
export const _PROJ_SVG = {
  project: 'M1.5 4.5h13v9h-13zM3.5 4.5v-2h4l1 1.5h4.5v0.5',
  program: 'M3 1.5h7l3 3v10h-10zM5.5 7.5h5M5.5 10h5M5.5 12.5h3',
  file: 'M3 1.5h7l3 3v10h-10zM10 1.5v3h3',
};

/** An icon of the tree. */
export function projIcon(doc, kind) {
  const svg = doc.createElementNS(SVG_NS, 'svg');
  svg.setAttribute('class', `icon proj-icon proj-icon--${kind}`);
  svg.setAttribute('viewBox', '0 0 16 16');
  svg.setAttribute('aria-hidden', 'true');
  const path = doc.createElementNS(SVG_NS, 'path');
  path.setAttribute('d', _PROJ_SVG[kind] ?? _PROJ_SVG.file);
  svg.append(path);
  return svg;
}

/** The mark before a project's name while it has unsaved changes. */
export function projModifiedMark(doc) {
  const dot = doc.createElement('span');
  dot.className = 'expert-project-modified';
  dot.textContent = '●';
  dot.setAttribute('aria-label', t('projModified'));
  return dot;
}

/** A remove button ("✕") that calls `onRemove` without the click reaching its row. */
export function _makeProjDelBtn(onRemove, doc = globalThis.document) {
  const button = doc.createElement('button');
  button.type = 'button';
  button.className = 'expert-project-del';
  button.textContent = '✕';
  button.setAttribute('aria-label', t('projRemove'));
  button.addEventListener('click', (ev) => {
    ev.stopPropagation();
    onRemove();
  });
  return button;
}

/**
 * A member row of a project tree: icon, name (its path as the accessible name), the start-up star and
 * the remove button; a click, Enter or Space on the row opens the member. A member outside the
 * project's folder (`outsidePath`, its real path) is marked and shows that path under its name.
 */
export function projMemberRow(doc, { entry, kind = 'file', isStartup, onStar, onRemove, onOpen, className = '', outsidePath = null }) {
  const row = doc.createElement('div');
  row.className = `expert-project-row expert-project-file${className ? ` ${className}` : ''}`;
  row.classList.toggle('is-startup', isStartup);
  const name = doc.createElement('span');
  name.className = 'expert-project-file-name';
  name.textContent = entry.name;
  name.setAttribute('aria-label', outsidePath ?? entry.path);
  // a member outside the project's folder shows where it really is
  if (outsidePath !== null) {
    row.classList.add('is-outside');
    const mark = doc.createElement('span');
    mark.className = 'expert-project-outside';
    mark.textContent = '↗';
    mark.title = t('projOutsideMember');
    mark.setAttribute('aria-label', t('projOutsideMember'));
    const where = doc.createElement('span');
    where.className = 'expert-project-file-path';
    where.textContent = outsidePath;
    name.append(mark, where);
    name.title = `${entry.name}\n${outsidePath}`;
  }
  const star = doc.createElement('button');
  star.type = 'button';
  star.className = 'expert-project-star';
  star.textContent = isStartup ? '★' : '☆';
  star.setAttribute('aria-label', t(isStartup ? 'projUnsetStartup' : 'projSetStartup'));
  star.setAttribute('aria-pressed', String(isStartup));
  star.addEventListener('click', (ev) => {
    ev.stopPropagation();
    onStar();
  });
  row.append(projIcon(doc, kind), name, star, _makeProjDelBtn(onRemove, doc));
  row.tabIndex = 0;
  row.addEventListener('click', onOpen);
  row.addEventListener('keydown', (ev) => {
    if (ev.target !== row || (ev.key !== 'Enter' && ev.key !== ' ')) return;
    ev.preventDefault();
    onOpen();
  });
  return row;
}
