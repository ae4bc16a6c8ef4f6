// Builds window.electronAPI on the host's injected __NATIVE__ global.
(function () {
  'use strict';
  if (typeof window.__NATIVE__ === 'undefined') return;
})();
