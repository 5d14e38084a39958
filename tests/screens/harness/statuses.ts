// Whole account states as the core answers them, for scripting the stand-in core.
import type { AccountStatus, CodeStatus, CoreStatus, SignedOutStatus } from "../../../web/ui";

const common = {
  server: "https://sync.corvanith.org",
  lockMinutes: 15,
  canDocuments: true,
  canManageBrowserPasswords: false as const,
  browserPasswordsOff: false as const,
};

export function signedOutStatus(extra: Partial<SignedOutStatus> = {}): SignedOutStatus {
  return { ...common, state: "signed_out", email: null, reason: null, ...extra };
}

export function codeStatus(extra: Partial<CodeStatus> = {}): CodeStatus {
  return { ...common, state: "code", email: "ada@example.com", phone: false, phoneRequired: false, free: false, asking: null, ...extra };
}

function accountStatus(state: "locked" | "unlocked", extra: Partial<AccountStatus>): AccountStatus {
  return {
    ...common,
    state,
    email: "ada@example.com",
    online: true,
    pending: 0,
    canPin: true,
    pin: false,
    canUnlockExtension: true,
    unlocksExtension: false,
    phoneUnlock: false,
    passwordsOnly: false,
    revealed: false,
    desktop: false,
    canDevice: false,
    device: false,
    ...extra,
  };
}

export const lockedStatus = (extra: Partial<AccountStatus> = {}): AccountStatus => accountStatus("locked", extra);
export const unlockedStatus = (extra: Partial<AccountStatus> = {}): AccountStatus => accountStatus("unlocked", extra);
export type { CoreStatus };
