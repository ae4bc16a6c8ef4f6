// Inserts, deletes, moves, drops, pastes and cuts of instructions made in
// place in lists of a few dozen and a few hundred cards: the cards, their
// regions, the texts of the cards with their parts and the listing equal what
// a whole render gives, and the cards the change leaves alone keep their elements.
import { describe } from 'node:test';
import { useBlockPage, useNearWatcher, testListChanges, plainEdits } from './list-env.js';

useBlockPage();

describe('long lists', () => {
  useNearWatcher();
  testListChanges(plainEdits);
});
