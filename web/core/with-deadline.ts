// A call that may not hold up unlocking or locking: after `ms` it counts as offline. The call goes
// on; its late outcome is dropped here (its own side effects, such as a sign-out, still happen).
import { ApiError } from "../service";

export const SERVICE_DEADLINE_MS = 3_000;

export function withDeadline<T>(call: Promise<T>, ms = SERVICE_DEADLINE_MS): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new ApiError(0, "offline")), ms);
    call.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}
