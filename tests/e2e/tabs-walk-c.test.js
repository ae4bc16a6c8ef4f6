// A seeded walk through block, text and Orvane tabs in the real window (see
// tabs-walk.js) on a slow machine: every frame the page asks for comes late,
// so work left for a frame meets the next steps (a save that ends after the
// tab was left, the text field's caret after the blocks came back).
import { walkTests } from './tabs-walk.js';

walkTests([10], { frameDelay: 300 });
