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
    // files the host refuses to open, as its file reader, project reader and tune reader word them
    ['en', 'The file is 9437184 bytes; files larger than 8 MiB are not read.', 'The file is 9437184 bytes; files larger than 8 MiB are not read.'],
    ['de', 'The file is 9437184 bytes; files larger than 8 MiB are not read.', 'Die Datei hat 9437184 Byte; Dateien über 8 MiB werden nicht gelesen.'],
    ['hu', 'Not a valid C64 Quorvel project.', 'Ez nem érvényes C64 Quorvel projekt.'],
    ['nl', 'The program has more than 50000 blocks; a program file holds at most 50000, so this file is not opened.',
      'Het programma heeft meer dan 50000 blokken; een programmabestand bevat er hoogstens 50000, dus dit bestand wordt niet geopend.'],
    ['es', 'The file has 5001 lines; the editor opens files of at most 5000 lines, so it is not opened.',
      'El archivo tiene 5001 líneas; el editor abre archivos de 5000 líneas como máximo, así que no se abre.'],
    ['de', 'The file is 262145 bytes; the editor opens files of at most 256 KiB, so it is not opened.',
      'Die Datei hat 262145 Byte; der Editor öffnet Dateien mit höchstens 256 KiB, daher wird sie nicht geöffnet.'],
    ['hu', 'Not a regular file (a device, a pipe or a socket is not written over): /dev/null', 'Nem közönséges fájl (eszközt, csővezetéket vagy socketet nem ír felül): /dev/null'],
    ['de', 'Not a regular file (a device, a pipe or a socket is not read): /tmp/fifo', 'Keine gewöhnliche Datei (ein Gerät, eine Pipe oder ein Socket wird nicht gelesen): /tmp/fifo'],
    ['es', 'File too short to be a SID file.', 'El archivo es demasiado corto para ser un archivo SID.'],
    ['nl', 'Not a valid SID file (missing PSID/RSID header).', 'Geen geldig SID-bestand (PSID/RSID-header ontbreekt).'],
    ['en', "The SID file's data offset $0400 lies beyond the end of the file (200 bytes).", "The SID file's data offset $0400 lies beyond the end of the file (200 bytes)."],
    ['de', "The SID file's data offset $0400 lies beyond the end of the file (200 bytes).", 'Der Datenversatz $0400 der SID-Datei liegt hinter dem Dateiende (200 Byte).'],
    ['hu', 'Exomizer executable not found: /opt/exomizer', 'Az Exomizer program nem található: /opt/exomizer'],
    ['nl', 'The file could not be opened.', 'Het bestand kon niet worden geopend.'],
    // names that cannot go onto a disk, named as they would be written
    ['hu', 'The file name may not start with "#": "#x"', 'A fájlnév nem kezdődhet így: "#": "#x"'],
    ['de', 'The disk name may not hold "=": "level=2"', 'Der Diskettenname darf kein "=" enthalten: "level=2"'],
    ['es', 'The disk name may not start with "$": "$ab"', 'El nombre del disco no puede empezar por "$": "$ab"'],
    ['nl', 'The file name may not hold control characters: "two\\nlines"', 'De bestandsnaam mag geen stuurtekens bevatten: "two\\nlines"'],
    ['de', 'Two files would have the same name on the disk, "ncd": "ünïcödé" and "NCD".',
      'Zwei Dateien hätten auf der Diskette denselben Namen, "ncd": "ünïcödé" und "NCD".'],
    ['en', 'The disk name may not hold "*": "*"', 'The disk name may not hold "*": "*"'],
    // an image that does not read back as written
    ['hu', "c1541 error: The disk's header (track 18, sector 0) is not that of a formatted disk: no drive can read the image.",
      'c1541 hiba: A lemez fejléce (18. sáv, 0. szektor) nem egy formázott lemezé: egyetlen meghajtó sem tudja olvasni a képfájlt.'],
    ['es', 'c1541 error: The disk\'s header does not hold the name "level=2" and the ID "01" asked for.',
      'Error de c1541: La cabecera del disco no tiene el nombre "level=2" y el ID "01" pedidos.'],
    ['nl', 'c1541 error: "prog" does not read back from the disk as it was written.', 'c1541-fout: "prog" leest niet terug van de schijf zoals het geschreven is.'],
    // names that cannot be kept, files that are no program, links and devices: named, in the user's words
    ['de', 'The name is not valid UTF-8, so the file cannot be opened or saved under it: /w/bad\uFFFD.nq (invalid encoding). Rename the file or choose another name.',
      'Der Name ist kein gültiges UTF-8, daher lässt sich die Datei unter ihm weder öffnen noch speichern: /w/bad\uFFFD.nq (ungültige Kodierung). Benenne die Datei um oder wähle einen anderen Namen.'],
    ['hu', 'The file is empty: /w/empty.json', 'A fájl üres: /w/empty.json'],
    ['es', 'The file nests its values deeper than 64 levels, so it is not opened: /w/deep.proj',
      'El archivo anida sus valores a más de 64 niveles, así que no se abre: /w/deep.proj'],
    ['nl', 'The file is not readable JSON: it breaks off or goes wrong at line 3, column 7: /w/x.json',
      'Het bestand is geen leesbare JSON: het breekt af of gaat mis op regel 3, kolom 7: /w/x.json'],
    ['de', 'The file is not UTF-8 text, so it is not opened: /w/latin1.nq', 'Die Datei ist kein UTF-8-Text und wird daher nicht geöffnet: /w/latin1.nq'],
    ['hu', "The file's symbolic links lead round in a loop, so it is not read: /w/loop.bin",
      'A fájl szimbolikus linkjei körbe mutatnak, ezért nem olvasható be: /w/loop.bin'],
    ['es', 'The file was not found: gone.bin', 'No se encuentra el archivo: gone.bin'],
    ['de', "The file lies outside the program's folder and the working folder, so it was not read: /etc/hostname",
      'Die Datei liegt außerhalb des Programmordners und des Arbeitsordners und wurde daher nicht gelesen: /etc/hostname'],
    ['nl', 'The device at 10.0.0.64 did not send an HTTP answer that can be read.', 'Het apparaat op 10.0.0.64 heeft geen leesbaar HTTP-antwoord gestuurd.'],
    ['hu', 'The device at 10.0.0.64 did not answer in time (timed out after 15000 ms).',
      'A(z) 10.0.0.64 címen lévő eszköz nem válaszolt időben (15000 ms után lejárt az idő).'],
    ['es', 'No device named c64u was found on the network.', 'No se ha encontrado ningún dispositivo llamado c64u en la red.'],
    ['de', 'The device at 10.0.0.64:1 cannot be reached or refused the connection.', 'Das Gerät unter 10.0.0.64:1 ist nicht erreichbar oder hat die Verbindung abgelehnt.'],
    ['en', 'The connection to the device at 10.0.0.64 broke off.', 'The connection to the device at 10.0.0.64 broke off.'],
    ['de', 'Authentication failed (wrong password?)', 'Anmeldung fehlgeschlagen (falsches Passwort?)'],
    ['hu', 'The C64 Ultimate password holds a control character (such as a line break). Enter it again in Settings.',
      'A C64 Ultimate jelszava vezérlőkaraktert (például sortörést) tartalmaz. Add meg újra a Beállításokban.'],
    ['nl', 'The C64 Ultimate address holds a control character (such as a line break). Enter it again in Settings.',
      'Het adres van de C64 Ultimate bevat een stuurteken (zoals een regeleinde). Voer het opnieuw in bij Instellingen.'],
    ['es', 'D64 mount: The device at 10.0.0.64:1 cannot be reached or refused the connection.',
      'Montaje del D64: No se puede llegar al dispositivo en 10.0.0.64:1 o ha rechazado la conexión.'],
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
