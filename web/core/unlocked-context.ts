// The open session: built once per unlock from the stored account and the session's vault master
// key, dropped at lock and sign-out. It lives only in the main window's memory.
import type { BoxKeyPair, DeviceKeys } from "../crypto";
import type { AccountRecord } from "../crypto";
import type { HttpClient, KnownDevice, RealtimeChannel, TenantPolicy } from "../service";
import type { VaultClient } from "../vault";

export interface StoredAccount {
  userId: string;
  email: string;
  record: AccountRecord;
}

export interface SelfDevice {
  deviceId: string;
  device: DeviceKeys;
}

export interface UnlockedContext {
  server: string;
  account: StoredAccount;
  self: SelfDevice;
  http: HttpClient;
  client: VaultClient;
  /** The same map object the vault client uses: unit id to the key of an opened own-password vault. */
  vaultKeys: Map<string, Uint8Array>;
  keys: { vmk: Uint8Array; keyPair: BoxKeyPair };
  policy: TenantPolicy;
  devices: KnownDevice[] | null;
  realtime: RealtimeChannel | null;
}
