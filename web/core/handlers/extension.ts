// Turning on or off the browser extension's unlock from this app.
import { ApiError } from "../../service";
import { forgetApprovedKeys } from "../extension/approved-keys";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { readStatus } from "../status";
import { LOCAL } from "../store-keys";

async function setExtensionUnlock(kernel: CoreKernel, message: CoreMessage) {
  const nativeHost = kernel.options.nativeHost;
  if (!nativeHost) throw new ApiError(400, "bad_request");
  const on = Boolean(message.on);
  try {
    await nativeHost(on);
  } catch {
    throw new ApiError(503, "no_browsers");
  }
  if (on) {
    await kernel.local.set({ [LOCAL.nativeHost]: true });
  } else {
    await kernel.local.remove(LOCAL.nativeHost);
    await forgetApprovedKeys(kernel);
  }
  return readStatus(kernel);
}

export const extensionHandlers = { setExtensionUnlock } satisfies HandlerGroup;
