// Entry module of the page: starts the page once, at load.
import { startPage } from './js/app/startup.js';

startPage();
