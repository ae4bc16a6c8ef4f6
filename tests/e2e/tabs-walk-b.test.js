// A seeded walk through block, text and Orvane tabs in the real window (see
// tabs-walk.js): this seed soon leaves a text tab for a saved block tab.
import { walkTests } from './tabs-walk.js';

walkTests([2]);
