// Translation table of the page: window.translations[language][key] for the
// five interface languages. Each key is one row with its texts in the order
// hu, en, es, de, nl, so a missing or stray translation shows at a glance; the
// rows are folded into one map per language when this script loads, before
// the page's modules run. Texts marked as markup by their callers may hold
// inline tags; every other text is plain. "{name}" is a placeholder that the
// caller fills.
(function () {
  'use strict';
  var LANGS = ['hu', 'en', 'es', 'de', 'nl'];

  var ROWS = {
    // main menu, toolbar, themes, about and help
    menu: ['Menü', 'Menu', 'Menú', 'Menü', 'Menu'],
    menuFile: ['Fájl', 'File', 'Archivo', 'Datei', 'Bestand'],
    menuExamples: ['Példák', 'Examples', 'Ejemplos', 'Beispiele', 'Voorbeelden'],
    menuSettings: ['Beállítások', 'Settings', 'Ajustes', 'Einstellungen', 'Instellingen'],
    menuView: ['Nézet', 'View', 'Vista', 'Ansicht', 'Weergave'],
    menuProgram: ['Program', 'Program', 'Programa', 'Programm', 'Programma'],
    menuInfo: ['Információ', 'Info', 'Información', 'Info', 'Info'],
    close: ['Bezárás', 'Close', 'Cerrar', 'Schließen', 'Sluiten'],
    themeToggle: ['Téma', 'Theme', 'Tema', 'Design', 'Thema'],
    crtToggle: ['CRT hatás', 'CRT effect', 'Efecto CRT', 'CRT-Effekt', 'CRT-effect'],
    zoomIn: ['Nagyítás (A+)', 'Zoom in (A+)', 'Ampliar (A+)', 'Vergrößern (A+)', 'Inzoomen (A+)'],
    zoomOut: ['Kicsinyítés (A-)', 'Zoom out (A-)', 'Reducir (A-)', 'Verkleinern (A-)', 'Uitzoomen (A-)'],
    languageLabel: ['Nyelv', 'Language', 'Idioma', 'Sprache', 'Taal']
  };

  var NESTED = {};

  var table = {};
  LANGS.forEach(function (lang, i) {
    var map = {};
    Object.keys(ROWS).forEach(function (key) {
      var text = ROWS[key][i];
      if (typeof text === 'string') map[key] = text;
    });
    Object.keys(NESTED).forEach(function (name) {
      var sub = {};
      Object.keys(NESTED[name]).forEach(function (key) {
        var text = NESTED[name][key][i];
        if (typeof text === 'string') sub[key] = text;
      });
      map[name] = sub;
    });
    table[lang] = map;
  });
  window.translations = table;
})();
