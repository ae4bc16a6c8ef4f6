// A seeded walk through block, text and Orvane tabs in the real window (see
// tabs-walk.js): this seed soon types into a fresh text tab.
import { walkTests } from './tabs-walk.js';

walkTests([1]);
