// Account messages: the status, the global lock time and the user's own sign-out.
import { ApiError } from "../../service";
import { signOut } from "../account/sign-out";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { readStatus } from "../status";
import { LOCAL, LOCK_MINUTE_LIMITS, isObject } from "../store-keys";

async function setLockMinutes(kernel: CoreKernel, message: CoreMessage) {
  const minutes = Number(message.minutes);
  if (!Number.isInteger(minutes) || minutes < LOCK_MINUTE_LIMITS.min || minutes > LOCK_MINUTE_LIMITS.max) {
    throw new ApiError(400, "bad_request");
  }
  const stored = (await kernel.local.get([LOCAL.settings]))[LOCAL.settings];
  await kernel.local.set({ [LOCAL.settings]: { ...(isObject(stored) ? stored : {}), lockMinutes: minutes } });
  kernel.context?.client.locks.setDefaultMinutes(minutes);
  return readStatus(kernel);
}

export const accountHandlers = {
  status: (kernel: CoreKernel) => readStatus(kernel),
  setLockMinutes,
  signOut: (kernel: CoreKernel) => signOut(kernel),
} satisfies HandlerGroup;
