// Inserts, deletes, moves, drops, pastes and cuts of instructions in a list of
// 480 cards, whose runs far from view stay empty: the list changed in place,
// with every card then made, equals a whole render.
import { describe } from 'node:test';
import { useBlockPage, useNearWatcher, testLongListChanges, plainEdits } from './list-env.js';

useBlockPage();

describe('long lists', () => {
  useNearWatcher();
  testLongListChanges(480, (n) => n > 30, plainEdits);
});
