// Every page area loaded so far back as a fresh page has it: its timers,
// tabs, project, questions left open and what it wired to the last page, and
// the editors registered before a test stood in for one. Tests call it between
// cases, beside loading a new page into jsdom; within a case, naming the state
// records of some areas (tabsState...) resets those only.
import { resetAreas } from '../../../page/js/shell/page-state.js';
import { restoreEditors } from './stand-in-editors.js';

export function freshAreas(...records) {
  resetAreas(...records);
  if (records.length === 0) restoreEditors();
}
