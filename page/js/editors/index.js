// The editors a tab can be shown in, registered with the document layer. The
// order is the order in which a shown editor is looked for: the Orvane editor
// covers the text editor when both say they are shown.
import { registerEditor, editors } from '../shell/editors.js';
import { blockEditor } from './block.js';
import { orvaneEditor } from './orvane.js';
import { textEditor } from './text.js';
import { sidEditor } from './sid.js';
import { graphicsEditors } from './graphics.js';
import { curveEditor } from './curves.js';

/** Registers every editor once; a second call does nothing. */
export function registerEditors() {
  if (editors().length > 0) return;
  for (const adapter of [blockEditor, orvaneEditor, textEditor, sidEditor, graphicsEditors, curveEditor]) registerEditor(adapter);
}
