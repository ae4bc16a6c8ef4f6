// A seeded walk through block, text and Orvane tabs in the real window (see
// tabs-walk.js): the first seed soon leaves a text tab for a saved block tab;
// the second types into a text tab and takes the lines away again by undo.
import { walkTests } from './tabs-walk.js';

walkTests([2, 6]);
