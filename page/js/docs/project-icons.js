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
