// Translation table.
window.translations = window.translations || {};
