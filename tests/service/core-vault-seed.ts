// A signed-in client core over a seeded account on the stand-in: the personal vault "Passwords" with
// its lists, a vault shared by another account, folders shared directly with read, fill and write
// access, an item of a newer format and an item no key opens. Seeding goes through a second device
// of the same account, as another installation would have written it.
import { randomUUID } from "node:crypto";
import type { Core } from "../../web/core";
import { encryptJson, randomKey } from "../../web/crypto";
import { authenticatedClient, createTokenAuth } from "../../web/service";
import { createVaultClient, SHARED_UNIT } from "../../web/vault";
import { createMemoryRecordStore } from "../support/memory-record-store";
import { answerOf, coreAccount, coreRig, signInByCode, type CoreRig } from "./core-harness";
import { createTestFetch } from "./node-fetch";
import { addDevice, type AccountFixture } from "./standin/fixture";
import type { StandIn } from "./standin/server";
import {
  createFolder,
  createVault,
  putItem,
  shareFolderWith,
  shareVaultWith,
  signedIn,
  type KeyedRecord,
  type SignedIn,
} from "./vault-scenario";

/** The failure a message answers; throws when it succeeds. */
export async function refusal(core: Core, message: Record<string, unknown>): Promise<{ status: number; code: string }> {
  const answer = await core.handle(message);
  if (answer.ok) throw new Error(`not refused: ${JSON.stringify(answer.value)}`);
  return answer.error;
}

export interface SeededCore extends CoreRig {
  account: AccountFixture;
  /** Another device of the same account, writing through the service. */
  seeder: SignedIn;
  /** The account that owns the shared vault and the shared folders. */
  owner: SignedIn;
  lists: Record<"passwords" | "work" | "team" | "read" | "fill" | "write", KeyedRecord>;
  vaults: Record<"passwords" | "team", KeyedRecord>;
  items: Record<"gmail" | "bank" | "team" | "read" | "fill" | "write" | "newer" | "unreadable" | "note", string>;
}

export async function deviceOf(service: StandIn, account: AccountFixture): Promise<SignedIn> {
  const device = await addDevice(service, account);
  const fetch = createTestFetch();
  const auth = createTokenAuth({ base: service.origin, fetch, deviceId: device.deviceId, device: device.device, tokens: device.tokens });
  return { account, http: authenticatedClient(service.origin, fetch, auth) };
}

export function loginValue(title: string, fields: Record<string, string> = {}, more: Record<string, unknown> = {}): Record<string, unknown> {
  return { v: 2, type: "login", title, fields, uris: [], ...more };
}

/** An item whose ciphertext no key of the account opens. */
export async function putUnreadable(user: SignedIn, folder: KeyedRecord, id: string): Promise<void> {
  await user.http.put(`/api/items/${id}`, {
    folderId: folder.id,
    ciphertext: await encryptJson(await randomKey(), id, { title: "sealed away" }),
    version: 0,
    keyVersion: 1,
  });
}

export async function seededCore(
  service: StandIn,
  options: Parameters<typeof coreRig>[0] = {},
  /** Runs just before the core signs in; answers more units to open at unlock. */
  beforeSignIn: (seed: { account: AccountFixture; seeder: SignedIn; owner: SignedIn }) => Promise<readonly string[] | void> = async () => undefined,
): Promise<SeededCore> {
  const account = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
  const seeder = await deviceOf(service, account);
  const owner = await signedIn(service, "owner@example.org");

  const passwordsVault = await createVault(seeder, "Passwords");
  const passwords = await createFolder(seeder, passwordsVault, "Passwords");
  const work = await createFolder(seeder, passwordsVault, "Work");
  const teamVault = await createVault(owner, "Team");
  const team = await createFolder(owner, teamVault, "Team list");
  await shareVaultWith(service, teamVault, seeder, "member");
  const ownerVault = await createVault(owner, "Owner's");
  const lists = { passwords, work, team } as SeededCore["lists"];
  for (const access of ["read", "fill", "write"] as const) {
    lists[access] = await createFolder(owner, ownerVault, `Shared ${access}`);
    await shareFolderWith(service, lists[access], seeder, access);
  }

  const items = {} as SeededCore["items"];
  const put = async (name: keyof SeededCore["items"], user: SignedIn, folder: KeyedRecord, value: unknown) => {
    items[name] = randomUUID();
    await putItem(user, folder, items[name], value);
  };
  await put("gmail", seeder, passwords, loginValue("Gmail", { username: "kim", password: "gmail secret" }, { uris: [{ uri: "https://mail.google.com", match: "exact" }, { uri: "https://google.com", match: "domain" }] }));
  await put("bank", seeder, work, loginValue("Bank", { username: "kim.b", password: "bank secret" }));
  await put("note", seeder, passwords, { v: 2, type: "note", title: "", fields: { notes: "plain note" } });
  await put("newer", seeder, passwords, { v: 3, type: "login", title: "From a newer client", fields: { username: "future" }, uris: [] });
  await put("team", owner, team, loginValue("Team wiki", { username: "kim.team", password: "team secret" }));
  await put("read", owner, lists.read, loginValue("Read only", { username: "reader", password: "read secret" }));
  await put("fill", owner, lists.fill, loginValue("Fill only", { username: "filler", password: "fill secret" }, { custom: [{ name: "PIN", value: "4321", hidden: true }, { name: "Desk", value: "4B", hidden: false }] }));
  await put("write", owner, lists.write, loginValue("Writable share", { username: "writer", password: "write secret" }));
  items.unreadable = randomUUID();
  await putUnreadable(seeder, passwords, items.unreadable);

  const more = (await beforeSignIn({ account, seeder, owner })) ?? [];
  await openAtUnlock(seeder, [passwordsVault.id, teamVault.id, SHARED_UNIT, ...more]);

  const rig = coreRig(options);
  await signInByCode(rig.core, service, account);
  await answerOf(rig.core, { type: "sync" });
  return { ...rig, account, seeder, owner, lists, vaults: { passwords: passwordsVault, team: teamVault }, items };
}

/** Saves the preference that opens these units at unlock (shared units start closed otherwise). */
export async function openAtUnlock(user: SignedIn, unitIds: readonly string[]): Promise<void> {
  const client = await createVaultClient({ http: user.http, store: createMemoryRecordStore(), vmk: user.account.vmk, keyPair: user.account.keyPair });
  await client.sync();
  const units = Object.fromEntries(unitIds.map((id) => [id, { lockMinutes: 15, openOnUnlock: true }]));
  await client.savePrefs({ v: 1, units });
}
