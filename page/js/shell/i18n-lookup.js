// Lookups for the page's model and assembler modules: the same functions as
// the shell's i18n.js, under the names those modules import.
export { t, tf, getCurrentLanguage as currentLanguage } from './i18n.js';
