// Quorvel's SID player, back end: the emulated C64 with its SID (the modules
// under core/) run in an audio worklet, or, where the web view has none, in
// a script processor on the page's own thread. window.WASM_SEARCH_PATH names
// the folder these files are served from.
(function () {
  'use strict';

  function corePath(file) {
    var base = typeof window.WASM_SEARCH_PATH === 'string' ? window.WASM_SEARCH_PATH : 'lib/websid/';
    return new URL(base + 'core/' + file, document.baseURI).href;
  }

  function SIDBackendAdapter() {
    this.context = null;
    this.node = null;
    this.pending = new Map();
    this.nextId = 1;
    this.onEnded = function () {};
    this.stats = { frames: 0, peak: 0 };
  }

  // The worklet: tunes are loaded and played on the audio thread.
  SIDBackendAdapter.prototype.openWorklet = function (context) {
    var self = this;
    return context.audioWorklet.addModule(corePath('worklet.js')).then(function () {
      var node = new AudioWorkletNode(context, 'quorvel-sid', { numberOfInputs: 0, outputChannelCount: [2] });
      node.port.onmessage = function (ev) { self.onMessage(ev.data || {}); };
      node.connect(context.destination);
      self.node = node;
      self.post = function (msg, transfer) { node.port.postMessage(msg, transfer || []); };
    });
  };

  // Without a worklet: the same machine on this thread, feeding a script processor.
  SIDBackendAdapter.prototype.openScriptProcessor = function (context) {
    var self = this;
    return import(corePath('c64.js')).then(function (core) {
      var node = context.createScriptProcessor(4096, 0, 2);
      var machine = null;
      var playing = false;
      var volume = 1;
      node.onaudioprocess = function (ev) {
        var left = ev.outputBuffer.getChannelData(0);
        var right = ev.outputBuffer.getChannelData(1);
        if (playing && machine) {
          var going = machine.render(left);
          for (var i = 0; i < left.length; i++) {
            left[i] *= volume;
            self.stats.peak = Math.max(self.stats.peak, Math.abs(left[i]));
          }
          self.stats.frames += left.length;
          if (!going) {
            playing = false;
            self.onMessage({ type: 'ended', error: machine.error });
          }
        } else {
          left.fill(0);
        }
        right.set(left);
      };
      node.connect(context.destination);
      self.node = node;
      self.post = function (msg) {
        if (msg.type === 'load') {
          var result;
          try {
            result = core.loadTune(new Uint8Array(msg.bytes), { sampleRate: context.sampleRate, track: msg.track });
          } catch (err) {
            result = { ok: false, error: String((err && err.message) || err) };
          }
          playing = false;
          machine = result.ok ? result.machine : null;
          self.onMessage({ type: 'loaded', id: msg.id, ok: result.ok, error: result.error || null });
        } else if (msg.type === 'play') {
          playing = Boolean(machine);
        } else if (msg.type === 'pause') {
          playing = false;
        } else if (msg.type === 'volume') {
          volume = Math.max(0, Number(msg.volume) || 0);
        }
      };
    });
  };

  /** Starts the audio output; resolves when the player can take tunes. */
  SIDBackendAdapter.prototype.open = function (context, onEnded) {
    this.context = context;
    this.onEnded = typeof onEnded === 'function' ? onEnded : function () {};
    var self = this;
    var canWorklet = context.audioWorklet && typeof AudioWorkletNode === 'function';
    var opened = canWorklet ? this.openWorklet(context) : Promise.reject(new Error('no audio worklet'));
    return opened.catch(function () {
      if (typeof context.createScriptProcessor !== 'function') throw new Error('no audio output for the SID player');
      return self.openScriptProcessor(context);
    });
  };

  SIDBackendAdapter.prototype.onMessage = function (msg) {
    if (msg.type === 'loaded') {
      var waiting = this.pending.get(msg.id);
      this.pending.delete(msg.id);
      if (waiting) waiting(msg);
    } else if (msg.type === 'ended') {
      this.onEnded(msg.error);
    } else if (msg.type === 'stats') {
      this.stats = { frames: msg.frames, peak: msg.peak };
    }
  };

  /** Loads a PSID or RSID tune from its bytes; resolves with {ok, error}. */
  SIDBackendAdapter.prototype.load = function (bytes, track) {
    var self = this;
    var id = this.nextId++;
    return new Promise(function (resolve) {
      self.pending.set(id, resolve);
      var copy = bytes.slice().buffer;
      self.post({ type: 'load', id: id, bytes: copy, track: track }, [copy]);
    });
  };

  SIDBackendAdapter.prototype.play = function () { this.post({ type: 'play' }); };
  SIDBackendAdapter.prototype.pause = function () { this.post({ type: 'pause' }); };
  SIDBackendAdapter.prototype.setVolume = function (volume) { this.post({ type: 'volume', volume: volume }); };

  window.SIDBackendAdapter = SIDBackendAdapter;
})();
