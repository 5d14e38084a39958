// The account state and the status answer, derived from the two stores on every call; no request.
import { DEFAULT_SERVER } from "../identity";
import type { CoreKernel } from "./kernel";
import { LOCAL, SESSION, isObject, lockMinutesOf } from "./store-keys";

export type AccountState = "signed_out" | "code" | "locked" | "unlocked";

interface StatusCommon {
  server: string;
  email: string | null;
  lockMinutes: number;
  canDocuments: boolean;
  canManageBrowserPasswords: false;
  browserPasswordsOff: false;
}

export interface CodeStatus extends StatusCommon {
  state: "code";
  email: string;
  phone: boolean;
  phoneRequired: boolean;
  free: boolean;
  asking: { number: unknown } | null;
}

export interface SignedOutStatus extends StatusCommon {
  state: "signed_out";
  email: null;
  reason: string | null;
}

export interface AccountStatus extends StatusCommon {
  state: "locked" | "unlocked";
  email: string;
  online: boolean;
  pending: number;
  canPin: boolean;
  pin: boolean;
  canUnlockExtension: boolean;
  unlocksExtension: boolean;
  phoneUnlock: boolean;
  passwordsOnly: false;
  revealed: false;
  desktop: false;
  canDevice: false;
  device: false;
}

export type CoreStatus = CodeStatus | SignedOutStatus | AccountStatus;

export const defaultServer = DEFAULT_SERVER;

const text = (value: unknown, fallback = ""): string => (typeof value === "string" ? value : fallback);

export async function readStatus(kernel: CoreKernel): Promise<CoreStatus> {
  const { options } = kernel;
  const local = await kernel.local.get([
    LOCAL.account,
    LOCAL.server,
    LOCAL.signedOutReason,
    LOCAL.settings,
    LOCAL.deviceUnlock,
    LOCAL.nativeHost,
    LOCAL.phoneUnlock,
  ]);
  const session = await kernel.session.get([SESSION.pending, SESSION.unlocked]);
  const common = {
    lockMinutes: lockMinutesOf(local[LOCAL.settings]),
    canDocuments: options.documents !== undefined,
    canManageBrowserPasswords: false as const,
    browserPasswordsOff: false as const,
  };

  const pending = session[SESSION.pending];
  if (isObject(pending)) {
    const request = isObject(pending.request) ? pending.request : null;
    return {
      state: "code",
      server: text(pending.server),
      email: text(pending.email),
      ...common,
      phone: pending.phone === true,
      phoneRequired: pending.phoneRequired === true,
      free: pending.free === true,
      asking: request ? { number: request.number ?? null } : null,
    };
  }

  const account = local[LOCAL.account];
  if (!isObject(account)) {
    return {
      state: "signed_out",
      server: text(local[LOCAL.server], defaultServer) || defaultServer,
      email: null,
      ...common,
      reason: typeof local[LOCAL.signedOutReason] === "string" ? (local[LOCAL.signedOutReason] as string) : null,
    };
  }

  const context = kernel.context;
  const deviceUnlock = local[LOCAL.deviceUnlock];
  const hasKeystore = options.keystore !== undefined;
  const hasNativeHost = options.nativeHost !== undefined;
  return {
    state: isObject(session[SESSION.unlocked]) ? "unlocked" : "locked",
    server: text(local[LOCAL.server]),
    email: text(account.email),
    ...common,
    online: context ? context.client.online : true,
    pending: context ? context.client.pendingCount : 0,
    canPin: hasKeystore,
    pin: hasKeystore && isObject(deviceUnlock) && deviceUnlock.userId === account.userId,
    canUnlockExtension: hasNativeHost,
    unlocksExtension: hasNativeHost && local[LOCAL.nativeHost] === true,
    phoneUnlock: local[LOCAL.phoneUnlock] === true,
    passwordsOnly: false,
    revealed: false,
    desktop: false,
    canDevice: false,
    device: false,
  };
}
