// Page start-up: runs once when the main module loads.
export function startPage() {
  document.documentElement.dataset.started = 'true';
}
