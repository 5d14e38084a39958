// The account state as the client core answers it (`status` and every account-changing message).
// The screens only read it; the core derives it from its stores.

export type AccountState = "signed_out" | "code" | "locked" | "unlocked";

interface StatusCommon {
  server: string;
  email: string | null;
  lockMinutes: number;
  canDocuments: boolean;
  canManageBrowserPasswords: boolean;
  browserPasswordsOff: boolean;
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
  passwordsOnly: boolean;
  revealed: boolean;
  desktop: boolean;
  canDevice: boolean;
  device: boolean;
}

export type CoreStatus = CodeStatus | SignedOutStatus | AccountStatus;
