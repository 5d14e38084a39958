// A bearer-token call whose refusal ends the sign-in: after the client's one renewal has failed, a
// 401 signs this device out, as "revoked" when the service removed the device, else "expired".
import { ApiError, isApiError } from "../../service";
import type { CoreKernel } from "../kernel";
import { signOutLocally } from "./sign-out";

export async function guardRevoked<T>(kernel: CoreKernel, call: Promise<T>): Promise<T> {
  try {
    return await call;
  } catch (error) {
    if (!isApiError(error) || error.status !== 401) throw error;
    const reason = error.code === "device_revoked" ? "revoked" : "expired";
    await signOutLocally(kernel, reason);
    throw new ApiError(401, reason);
  }
}
