// SID emulation back end (placeholder until the SID player is built).
window.SIDBackendAdapter = window.SIDBackendAdapter || null;
