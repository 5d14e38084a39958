// PIN unlock: setting and removing this device's PIN, and unlocking with it.
import { forgetPin } from "../account/forget-pin";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { checkPin } from "../pin/check-pin";
import { setPin } from "../pin/set-pin";
import { openWithVmk } from "../session/open-with-vmk";
import { readStatus } from "../status";

export const pinHandlers = {
  async setPin(kernel: CoreKernel, message: CoreMessage) {
    await setPin(kernel, message.pin);
    return readStatus(kernel);
  },
  async removePin(kernel: CoreKernel) {
    await forgetPin(kernel);
    return readStatus(kernel);
  },
  async unlockPin(kernel: CoreKernel, message: CoreMessage) {
    return openWithVmk(kernel, await checkPin(kernel, message.pin));
  },
} satisfies HandlerGroup;
