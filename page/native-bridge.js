// Builds window.electronAPI, the page's one way to reach the host: one method
// per native command, each handing back the host's promise untouched. Without
// the host's injected __NATIVE__ (a plain browser) nothing is defined and every
// caller falls back on its own.
(function () {
  'use strict';
  var native = window.__NATIVE__;
  if (!native) return;
  var invoke = native.core.invoke;

  // method, command, parameters in order
  var METHODS = [
    ['getAppVersion', 'get_app_version', []],
    ['getOrvaneVersion', 'get_orvane_version', []],
    ['setWindowTitle', 'set_title', ['title']],
    ['openExternal', 'open_external', ['url']],
    ['quitApp', 'quit_app', []],
    ['getViceConfig', 'get_vice_config', []],
    ['getExomizerConfig', 'get_exomizer_config', []],
    ['getWorkingFolder', 'get_working_folder', []],
    ['getUiSettings', 'get_ui_settings', []],
    ['saveUiSettingsGlobal', 'save_ui_settings', ['settings']],
    ['chooseViceExecutable', 'choose_vice_executable', []],
    ['chooseExomizerExecutable', 'choose_exomizer_executable', []],
    ['chooseWorkingFolder', 'choose_working_folder', []],
    ['chooseNqWorkingFolder', 'choose_nq_working_folder', []],
    ['buildExomizerPrg', 'build_exomizer_prg', ['payload']],
    ['buildExomizerRaw', 'build_exomizer_raw', ['payload']],
    ['launchVice', 'launch_vice', ['payload']],
    ['launchExomizer', 'launch_exomizer', ['payload']],
    ['getDebuggerConfig', 'get_debugger_config', []],
    ['chooseDebuggerExecutable', 'choose_debugger_executable', []],
    ['launchDebugger', 'launch_debugger', ['payload']],
    ['chooseIncBinFile', 'choose_incbin_file', []],
    ['loadIncBinSampleFile', 'load_incbin_sample', ['fileName']],
    ['reloadIncBinFile', 'reload_incbin_file', ['filePath', 'baseDir']],
    ['chooseSidFile', 'choose_sid_file', []],
    ['loadSidSampleFile', 'load_sid_sample', ['fileName']],
    ['reloadSidFile', 'reload_sid_file', ['filePath', 'baseDir']],
    ['chooseIncludeFile', 'choose_include_file', []],
    ['reloadIncludeFile', 'reload_include_file', ['filePath', 'baseDir']],
    ['savePrg', 'save_prg', ['payload']],
    ['saveCrt', 'save_crt', ['payload']],
    ['saveBin', 'save_bin', ['payload']],
    ['saveD64', 'save_d64', ['payload']],
    ['runD64', 'run_d64', ['payload']],
    ['saveProject', 'save_project', ['payload']],
    ['loadProject', 'load_project', []],
    ['openProjFile', 'open_proj_file', ['initialDir']],
    ['saveProjFile', 'save_proj_file', ['path', 'content', 'initialDir']],
    ['readTextFile', 'read_text_file', ['path']],
    ['saveTextFile', 'save_text_file', ['path', 'content']],
    ['getProjectSnapshotPath', 'get_project_snapshot_path', ['projectPath', 'snapshotId']],
    ['saveAsmFile', 'save_asm_file', ['path', 'content']],
    ['chooseAsmFile', 'choose_asm_file', ['import']],
    ['chooseNqFile', 'choose_nq_file', ['initialDir']],
    ['saveNqFile', 'save_nq_file', ['path', 'content', 'suggested']],
    ['compileOrvane', 'compile_orvane', ['source', 'sourcePath', 'explicit']],
    ['chooseProjMember', 'choose_proj_member', []],
    ['readBinFile', 'read_bin_file', ['path']],
    ['loadSample', 'load_sample', ['sampleName']],
    ['openManual', 'open_manual', []],
    ['openOrvaneManual', 'open_orvane_manual', []],
    ['runOnUltimate', 'run_on_ultimate', ['host', 'password', 'prgBytes']],
    ['runD64OnUltimate', 'run_d64_on_ultimate', ['payload']],
    ['testUltimateConnection', 'test_ultimate_connection', ['host', 'password']],
  ];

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
