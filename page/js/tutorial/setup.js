// Wires the tutorials into the page: the lesson browser's entry points for
// the other areas and its start-up step (the progress record, then the events).
import { provide } from '../shell/hooks.js';
import { openTutorialDialog, _tutLoadProgress, _tutMarkDone, _initTutorialEvents } from './browser.js';

/** Registers the tutorial area; call once at start-up. */
export function setupTutorialArea() {
  provide({
    openTutorialDialog,
    _tutMarkDone,
    setupTutorials: () => {
      _tutLoadProgress();
      _initTutorialEvents();
    },
  });
}
