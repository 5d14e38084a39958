// The one way the core tells its host that a session's keys are gone (a lock or a sign-out).
import type { CoreKernel } from "../kernel";

export function tellSessionEnded(kernel: CoreKernel): void {
  try {
    kernel.options.onSessionEnded?.();
  } catch {
    // The lock or sign-out stands whatever the listener does.
  }
}
