// PIN work runs one step at a time per core: the quick window, a script and the screen can all ask
// at once, and each wrong try must see the count the one before it wrote.
import type { CoreKernel } from "../kernel";

const queues = new WeakMap<CoreKernel, Promise<unknown>>();

export function inPinQueue<T>(kernel: CoreKernel, step: () => Promise<T>): Promise<T> {
  const previous = queues.get(kernel) ?? Promise.resolve();
  const run = previous.then(step, step);
  queues.set(
    kernel,
    run.catch(() => undefined),
  );
  return run;
}
