// Changes of names (labels, CONSTs, VARs) and regions in a list of 480 cards,
// whose runs far from view stay empty: the list changed in place, with every
// card then made, equals a whole render.
import { describe } from 'node:test';
import { useBlockPage, useNearWatcher, testLongListChanges, namesOrRegions } from './list-env.js';

useBlockPage();

describe('long lists', () => {
  useNearWatcher();
  testLongListChanges(480, (n) => n > 30, namesOrRegions);
});
