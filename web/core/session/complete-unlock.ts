// What every way of unlocking shares once a vault master key is in hand: this device's keys, the
// account record checked against the service's (at most 3 s; offline counts as unchanged), the key
// into the session, the session opened.
import { openAccountKeys, openDeviceKeys, toBase64Url, type AccountRecord } from "../../crypto";
import { isApiError, plainClient, type TokenSet } from "../../service";
import { guardRevoked } from "../account/guard-revoked";
import type { CoreKernel } from "../kernel";
import { readStatus, type CoreStatus } from "../status";
import { LOCAL, SESSION, isObject } from "../store-keys";
import type { StoredAccount } from "../unlocked-context";
import { withDeadline } from "../with-deadline";
import { authedClient } from "./authed-client";
import { ensureOpen } from "./ensure-open";
import { waitFirstSync } from "./first-sync";
import { persistUnits } from "./persist-units";
import { requireDevice, type StoredSession } from "./stored-session";

export interface UnlockInput {
  stored: StoredSession & { account: StoredAccount };
  vmk: Uint8Array;
  /** Opens a changed account record from the service, answering its VMK, or fails. */
  openChanged: (record: AccountRecord) => Promise<Uint8Array>;
  /** Runs once the key is in the session, before the session opens. */
  afterKey?: () => Promise<void>;
}

/** The service's account record when it differs from the stored one, or null (unchanged or offline). */
async function changedRecord(kernel: CoreKernel, input: UnlockInput, selfHttp: ReturnType<typeof authedClient>): Promise<AccountRecord | null> {
  let me: unknown;
  try {
    me = await withDeadline(guardRevoked(kernel, selfHttp.get("/api/me")));
  } catch (error) {
    if (isApiError(error) && error.status === 0) return null;
    throw error;
  }
  const record = isObject(me) ? me.record : undefined;
  if (!isObject(record) || typeof record.wrappedVmk !== "string") return null;
  return record.wrappedVmk === input.stored.account.record.wrappedVmk ? null : (record as unknown as AccountRecord);
}

export async function completeUnlock(kernel: CoreKernel, input: UnlockInput): Promise<CoreStatus> {
  const { account, server, tokens } = input.stored;
  const device = requireDevice(input.stored.device);
  let vmk = input.vmk;
  const self = { deviceId: device.deviceId, device: await openDeviceKeys(vmk, device.deviceId, device.wrapped) };
  const http = authedClient(kernel, server, self, tokens ?? ({} as TokenSet));
  const record = await changedRecord(kernel, input, http);
  if (record) {
    vmk = await input.openChanged(record);
    await kernel.local.set({ [LOCAL.account]: { ...account, record } });
  }
  await kernel.session.set({ [SESSION.unlocked]: { vmk: await toBase64Url(vmk) } });
  await input.afterKey?.();
  return openAfterUnlock(kernel);
}

/** The session opened after a key reached the session store: first sync when empty, units kept. */
export async function openAfterUnlock(kernel: CoreKernel): Promise<CoreStatus> {
  await ensureOpen(kernel);
  await waitFirstSync(kernel);
  await persistUnits(kernel);
  return readStatus(kernel);
}

/** The VMK opens the account's private key, whose public key is the record's. */
export async function checkVmk(vmk: Uint8Array, record: AccountRecord): Promise<Uint8Array> {
  return (await openAccountKeys(vmk, record)).vmk;
}

/** True when the service's current key-derivation salt differs from the stored record's. */
export async function passwordChangedElsewhere(kernel: CoreKernel, server: string, account: StoredAccount): Promise<boolean> {
  try {
    const answer = await plainClient(server, kernel.options.fetch).post("/api/prelogin", { email: account.email });
    const kdf = isObject(answer) ? answer.kdf : undefined;
    const salt = isObject(kdf) ? kdf.salt : undefined;
    return typeof salt === "string" && salt !== account.record.kdf.salt;
  } catch {
    return false;
  }
}
