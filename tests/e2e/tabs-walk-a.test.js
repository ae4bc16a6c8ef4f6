// A seeded walk through block, text and Orvane tabs in the real window (see
// tabs-walk.js): the first seed soon types into a fresh text tab; the second
// empties a text tab by undo and shows it as blocks (Exit must not name it).
import { walkTests } from './tabs-walk.js';

walkTests([1, 4]);
