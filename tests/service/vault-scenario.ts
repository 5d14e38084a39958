// A signed-in device with an authenticated client and the account's keys, and the client-side steps
// that make vaults, folders and items on the stand-in with the client's own cryptography.
import { randomUUID } from "node:crypto";
import { deriveFromPassword, encryptJson, MIN_MEMLIMIT, MIN_OPSLIMIT, newFolderKeys, newKdfParams, newVaultKey, randomKey, sealTo, wrapWithKey } from "../../web/crypto";
import { authenticatedClient, type HttpClient, createTokenAuth } from "../../web/service";
import { createTestFetch } from "./node-fetch";
import { addAccount, addDevice, type AccountFixture } from "./standin/fixture";
import type { StandIn } from "./standin/server";
import { vaultData } from "./standin/vault-data";

export interface SignedIn {
  account: AccountFixture;
  http: HttpClient;
}

export async function signedIn(service: StandIn, email: string): Promise<SignedIn> {
  return deviceOf(service, await addAccount(service, { email, password: `${email} master password` }));
}

/** A new device of the account, registered and signed in, with its own authenticated client. */
export async function deviceOf(service: StandIn, account: AccountFixture): Promise<SignedIn> {
  const device = await addDevice(service, account);
  const fetch = createTestFetch();
  const auth = createTokenAuth({ base: service.origin, fetch, deviceId: device.deviceId, device: device.device, tokens: device.tokens });
  return { account, http: authenticatedClient(service.origin, fetch, auth) };
}

export interface KeyedRecord {
  id: string;
  key: Uint8Array;
}

export async function createVault(user: SignedIn, name: string): Promise<KeyedRecord> {
  const id = randomUUID();
  const { vaultKey, wrappedVaultKey } = await newVaultKey(user.account.vmk);
  await user.http.post("/api/vaults", {
    id,
    kind: "personal",
    encryptedName: await encryptJson(vaultKey, id, { name }),
    keyWrapped: wrappedVaultKey,
  });
  return { id, key: vaultKey };
}

/** A personal vault locked by its own password (as the web app makes one), straight into the
 *  service's tables; answers its id and key. */
export async function addPasswordVault(service: StandIn, owner: AccountFixture, name: string, password: string): Promise<KeyedRecord> {
  const id = randomUUID();
  const key = await randomKey();
  const lockKdf = await newKdfParams({ alg: "argon2id13", opslimit: MIN_OPSLIMIT, memlimit: MIN_MEMLIMIT });
  const { wrapKey } = await deriveFromPassword(password, lockKdf);
  vaultData(service.state).addVault(
    { id, encryptedName: await encryptJson(key, id, { name }), keyVersion: 1, locked: true, lockKdf, lockedName: await encryptJson(owner.vmk, id, { name }) },
    { userId: owner.id, role: "owner", kind: "personal", keyWrapped: await wrapWithKey(key, wrapKey) },
  );
  return { id, key };
}

export async function createFolder(user: SignedIn, vault: KeyedRecord, name: string): Promise<KeyedRecord> {
  const id = randomUUID();
  const keys = await newFolderKeys(vault.key, id, name);
  await user.http.post(`/api/vaults/${vault.id}/folders`, {
    id,
    wrappedFolderKey: keys.wrappedFolderKey,
    encryptedName: keys.encryptedName,
    vaultKeyVersion: 1,
  });
  return { id, key: keys.folderKey };
}

export async function putItem(user: SignedIn, folder: KeyedRecord, id: string, value: unknown, version = 0, keyVersion = 1): Promise<number> {
  const answer = (await user.http.put(`/api/items/${id}`, {
    folderId: folder.id,
    ciphertext: await encryptJson(folder.key, id, value),
    version,
    keyVersion,
  })) as { version: number };
  return answer.version;
}

/** Another account's vault shared with the user: the vault key sealed to the user's account key. */
export async function shareVaultWith(service: StandIn, vault: KeyedRecord, user: SignedIn, role: "member" | "viewer" | "owner" = "member"): Promise<void> {
  vaultData(service.state).addMember({
    vaultId: vault.id,
    userId: user.account.id,
    role,
    kind: "shared",
    keyWrapped: await sealTo(user.account.keyPair.publicKey, vault.key),
  });
}

/** A folder of another account shared directly with the user. */
export async function shareFolderWith(service: StandIn, folder: KeyedRecord, user: SignedIn, access: "read" | "write" | "fill"): Promise<void> {
  vaultData(service.state).shareFolder({
    folderId: folder.id,
    userId: user.account.id,
    sealedFolderKey: await sealTo(user.account.keyPair.publicKey, folder.key),
    access,
    sharedBy: { email: "owner@example.org" },
  });
}

/** Another device of the same account, with its own authenticated client. */
export async function anotherDevice(service: StandIn, user: SignedIn): Promise<SignedIn> {
  return deviceOf(service, user.account);
}
