// The host's fixed messages reach the user in the interface language; the
// parts that vary (paths, c1541's own words) and unknown texts stay as they came.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { hostMessage } from '../../../page/js/shell/host-messages.js';
import { translationTable } from './page-fixture.js';

before(() => { globalThis.translations = translationTable(); });
after(() => { globalThis.currentLanguage = 'en'; });

test('host messages in the interface language', () => {
  const cases = [
    // [language, the host's text, shown]
    ['en', 'VICE executable not found at the set path: /opt/x64sc', 'VICE executable not found at the set path: /opt/x64sc'],
    ['hu', 'VICE executable not found at the set path: /opt/x64sc', 'A VICE program nem található a beállított helyen: /opt/x64sc'],
    ['de', 'c1541 not found. Set the VICE path.', 'c1541 wurde nicht gefunden. Gib den VICE-Pfad an.'],
    ['nl', 'c1541 not found. Set the VICE path (c1541 is in VICE\'s bin/ folder).', 'c1541 is niet gevonden. Stel het VICE-pad in (c1541 staat in de map bin/ van VICE).'],
    ['es', 'c1541 could not be started (/v/c1541): Permission denied (os error 13)', 'No se pudo iniciar c1541 (/v/c1541): Permission denied (os error 13)'],
    ['de', 'VICE is not set. Choose it in Settings.', 'VICE ist nicht eingerichtet. Wähle es in den Einstellungen.'],
    ['hu', 'c1541 error: working\nc1541 did not finish within 1 seconds and was stopped.', 'c1541 hiba: working\nA c1541 nem fejeződött be 1 másodperc alatt, ezért leállítottuk.'],
    ['nl', 'c1541 error: no 174848-byte D64 image was made: /t/a.d64', 'c1541-fout: er is geen D64-image van 174848 bytes gemaakt: /t/a.d64'],
    // not one of the host's own: shown as it came
    ['de', 'D64 mount HTTP 500: no VICE here', 'D64 mount HTTP 500: no VICE here'],
    ['hu', '', ''],
    ['hu', undefined, ''],
  ];
  for (const [lang, text, shown] of cases) {
    globalThis.currentLanguage = lang;
    assert.equal(hostMessage(text), shown, `${lang}: ${text}`);
  }
});
