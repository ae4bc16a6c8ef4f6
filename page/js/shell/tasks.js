// Pacing long work: a long open runs in several tasks, so the window draws
// and answers input between them.

/** Resolves in a new task. */
export const nextTask = () => new Promise((resolve) => { setTimeout(resolve, 0); });

/**
 * Runs `work(from, to)` over the items 0 to `count` - 1, at most `perTask`
 * of them in each task, every call in a task of its own.
 */
export async function inTasks(count, perTask, work) {
  for (let from = 0; from < count; from += perTask) {
    await nextTask();
    work(from, Math.min(count, from + perTask));
  }
}

/** Resolves in a task after the next frame is drawn; a window that draws no frame (minimised) waits 100 ms at most. */
export function afterNextFrame() {
  return new Promise((resolve) => {
    let settled = false;
    const go = () => {
      if (settled) return;
      settled = true;
      setTimeout(resolve, 0);
    };
    globalThis.requestAnimationFrame?.(go);
    setTimeout(go, 100);
  });
}
