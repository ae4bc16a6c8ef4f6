// Builds window.electronAPI, the page's one way to reach the host: one method
// per native command, each handing back the host's promise untouched. Without
// the host's injected __NATIVE__ (a plain browser) nothing is defined and every
// caller falls back on its own.
(function () {
  'use strict';
  var native = window.__NATIVE__;
  if (!native) return;
  var invoke = native.core.invoke;

  // method, command, parameters in order: one row per command of the host's
  // table (host/src/bridge/command_table.cpp), written in when the page is
  // built (tools/bridge/commands.mjs)
  var METHODS = /* the command table */ [];

  // The few values a method changes before sending: a left-out start folder
  // goes as the empty text, and the compile's `explicit` always as a flag.
  var CONVERT = {
    initialDir: function (v) { return v === undefined ? '' : v; },
    explicit: function (v) { return !!v; },
  };
  var CONVERTED = { openProjFile: 1, saveProjFile: 1, chooseNqFile: 1, compileOrvane: 1 };

  function method(name, command, params) {
    if (params.length === 0) {
      return function () { return invoke(command); };
    }
    return function () {
      var args = {};
      for (var i = 0; i < params.length; i++) {
        var value = arguments[i];
        if (CONVERTED[name] && CONVERT[params[i]]) value = CONVERT[params[i]](value);
        if (value !== undefined) args[params[i]] = value;
      }
      return invoke(command, args);
    };
  }

  var api = {};
  METHODS.forEach(function (m) { api[m[0]] = method(m[0], m[1], m[2]); });
  window.electronAPI = api;
})();
