// Reads the stored account, device, server and tokens in one call, checked for shape.
import { ApiError, type TokenSet } from "../../service";
import type { AccountRecord, EncryptedJson } from "../../crypto";
import type { CoreKernel } from "../kernel";
import { LOCAL, isObject } from "../store-keys";
import type { StoredAccount } from "../unlocked-context";

export interface StoredDevice {
  deviceId: string;
  wrapped: EncryptedJson;
}

export interface StoredSession {
  account: StoredAccount | null;
  device: StoredDevice | null;
  server: string;
  tokens: TokenSet | null;
}

export function accountOf(value: unknown): StoredAccount | null {
  return isObject(value) && typeof value.userId === "string" && isObject(value.record)
    ? { userId: value.userId, email: typeof value.email === "string" ? value.email : "", record: value.record as unknown as AccountRecord }
    : null;
}

export function deviceOf(value: unknown): StoredDevice | null {
  return isObject(value) && typeof value.deviceId === "string"
    ? { deviceId: value.deviceId, wrapped: value.wrapped as EncryptedJson }
    : null;
}

export async function readStoredSession(kernel: CoreKernel): Promise<StoredSession> {
  const stored = await kernel.local.get([LOCAL.account, LOCAL.device, LOCAL.server, LOCAL.tokens]);
  return {
    account: accountOf(stored[LOCAL.account]),
    device: deviceOf(stored[LOCAL.device]),
    server: typeof stored[LOCAL.server] === "string" ? (stored[LOCAL.server] as string) : "",
    tokens: isObject(stored[LOCAL.tokens]) ? (stored[LOCAL.tokens] as TokenSet) : null,
  };
}

/** The stored device, or 401 "signed_out": an account is never stored without its device. */
export function requireDevice(device: StoredDevice | null): StoredDevice {
  if (!device) throw new ApiError(401, "signed_out");
  return device;
}
