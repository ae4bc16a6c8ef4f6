// Changes of names (labels, CONSTs, VARs) and regions in a list of 1,050
// cards, which stands its far runs in boxes of several: the list changed in
// place, with every card then made, equals a whole render.
import { describe } from 'node:test';
import { useBlockPage, useNearWatcher, testLongListChanges, namesOrRegions } from './list-env.js';

useBlockPage();

describe('long lists', () => {
  useNearWatcher();
  testLongListChanges(1050, (n) => n > 0 && n <= 12, namesOrRegions);
});
