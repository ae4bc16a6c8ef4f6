// Changes made in place in lists of a few dozen and a few hundred cards that
// add, move or read names (labels, CONSTs, VARs) or regions, or move a block
// across a region: the cards, their regions, the texts of the cards with their
// parts and the listing equal what a whole render gives.
import { describe } from 'node:test';
import { useBlockPage, useNearWatcher, testListChanges, namesOrRegions } from './list-env.js';

useBlockPage();

describe('long lists', () => {
  useNearWatcher();
  testListChanges(namesOrRegions);
});
