// Texts of the welcome message, one record per interface language. The body
// is fixed markup of the product (never user text).

const bodyEn = `
<p><strong>Orvane</strong>, a compiled BASIC for the Commodore 64, now lives inside C64 Quorvel as its own editor mode.</p>
<p>Write games, demos and tools in a readable BASIC and get fast machine code: Orvane compiles straight to 6502 code with no interpreter at run time.</p>
<ul>
<li>Editor: syntax highlighting, completion, command help, projects, formatting, compilation and error reporting.</li>
<li>Run targets: PRG or D64 in VICE and on C64 Ultimate hardware, and RetroDebugger with symbols.</li>
<li>Debug outputs: KickAssembler <code>.sym</code>, C64Debugger <code>.dbg</code> and VICE <code>.vs</code> labels.</li>
</ul>
<p>Orvane also exists as a separate project for use on its own.</p>`;

const bodyHu = `
<p>Az <strong>Orvane</strong>, a Commodore 64 fordított BASIC nyelve, mostantól a C64 Quorvel saját szerkesztőmódjaként érhető el.</p>
<p>Írj játékokat, demókat és eszközöket olvasható BASIC-ben, gyors gépi kóddal: az Orvane közvetlenül 6502 kódra fordít, futásidejű értelmező nélkül.</p>
<ul>
<li>Szerkesztő: szintaxiskiemelés, kódkiegészítés, parancssúgó, projektek, formázás, fordítás és hibajelzés.</li>
<li>Futtatás: PRG vagy D64 a VICE-ban és C64 Ultimate hardveren, valamint RetroDebugger szimbólumokkal.</li>
<li>Hibakeresés: KickAssembler <code>.sym</code>, C64Debugger <code>.dbg</code> és VICE <code>.vs</code> címkék.</li>
</ul>
<p>Az Orvane önálló projektként is létezik.</p>`;

const bodyEs = `
<p><strong>Orvane</strong>, un BASIC compilado para el Commodore 64, ya está disponible dentro de C64 Quorvel como modo de edición propio.</p>
<p>Escribe juegos, demos y herramientas en un BASIC legible y obtén código máquina rápido: Orvane compila directamente a código 6502, sin intérprete en tiempo de ejecución.</p>
<ul>
<li>Editor: resaltado de sintaxis, autocompletado, ayuda de comandos, proyectos, formato, compilación e informe de errores.</li>
<li>Destinos: PRG o D64 en VICE y en hardware C64 Ultimate, y RetroDebugger con símbolos.</li>
<li>Depuración: etiquetas KickAssembler <code>.sym</code>, C64Debugger <code>.dbg</code> y VICE <code>.vs</code>.</li>
</ul>
<p>Orvane también existe como proyecto independiente.</p>`;

const bodyDe = `
<p><strong>Orvane</strong>, ein kompiliertes BASIC für den Commodore 64, ist jetzt als eigener Editormodus in C64 Quorvel verfügbar.</p>
<p>Schreibe Spiele, Demos und Werkzeuge in lesbarem BASIC und erhalte schnellen Maschinencode: Orvane übersetzt direkt in 6502-Code, ohne Interpreter zur Laufzeit.</p>
<ul>
<li>Editor: Syntaxhervorhebung, Vervollständigung, Befehlshilfe, Projekte, Formatierung, Kompilierung und Fehlerberichte.</li>
<li>Ziele: PRG oder D64 in VICE und auf C64-Ultimate-Hardware sowie RetroDebugger mit Symbolen.</li>
<li>Debug-Ausgaben: KickAssembler <code>.sym</code>, C64Debugger <code>.dbg</code> und VICE <code>.vs</code>.</li>
</ul>
<p>Orvane gibt es auch als eigenständiges Projekt.</p>`;

const bodyNl = `
<p><strong>Orvane</strong>, een gecompileerde BASIC voor de Commodore 64, is nu beschikbaar in C64 Quorvel als eigen editormodus.</p>
<p>Schrijf spellen, demo's en hulpmiddelen in leesbare BASIC en krijg snelle machinecode: Orvane compileert rechtstreeks naar 6502-code, zonder interpreter tijdens het draaien.</p>
<ul>
<li>Editor: syntaxiskleuring, aanvulling, commandohulp, projecten, opmaak, compilatie en foutmeldingen.</li>
<li>Doelen: PRG of D64 in VICE en op C64 Ultimate-hardware, en RetroDebugger met symbolen.</li>
<li>Debuguitvoer: KickAssembler <code>.sym</code>, C64Debugger <code>.dbg</code> en VICE <code>.vs</code>.</li>
</ul>
<p>Orvane bestaat ook als afzonderlijk project.</p>`;

export const WELCOME_TEXTS = {
  en: { kicker: 'New', title: 'Welcome to Orvane in C64 Quorvel', body: bodyEn, dismiss: "Don't show again", close: 'Close' },
  hu: { kicker: 'Új', title: 'Üdvözöl az Orvane a C64 Sarnithban', body: bodyHu, dismiss: 'Ne mutasd újra', close: 'Bezárás' },
  es: { kicker: 'Nuevo', title: 'Bienvenido a Orvane en C64 Quorvel', body: bodyEs, dismiss: 'No volver a mostrar', close: 'Cerrar' },
  de: { kicker: 'Neu', title: 'Willkommen bei Orvane in C64 Quorvel', body: bodyDe, dismiss: 'Nicht mehr anzeigen', close: 'Schließen' },
  nl: { kicker: 'Nieuw', title: 'Welkom bij Orvane in C64 Quorvel', body: bodyNl, dismiss: 'Niet meer tonen', close: 'Sluiten' },
};
