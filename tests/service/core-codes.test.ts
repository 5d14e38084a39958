// The Codes handlers of the client core against the stand-in: the list with current codes, reading
// and importing keys, renaming, favourites, one code, and the merge of two personal "Codes" vaults.
import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import { newFolderKeys } from "../../web/crypto";
import { totpNow } from "../../web/items";
import { answerOf, coreAccount, coreRig } from "./core-harness";
import { loginValue, openAtUnlock, putUnreadable, seededCore, type SeededCore, refusal } from "./core-vault-seed";
import { useStandIn } from "./harness";
import { vaultData } from "./standin/vault-data";
import { createFolder, createVault, putItem, shareVaultWith, type KeyedRecord, type SignedIn } from "./vault-scenario";

const scenario = useStandIn();

const KEY_A = "JBSWY3DPEHPK3PXP";
const KEY_B = "GEZDGNBVGY3TQOJQ";
const KEY_C = "MFRGGZDFMZTWQ2LK";
const link = (secret: string, issuer: string, account: string): string =>
  `otpauth://totp/${encodeURIComponent(issuer)}:${encodeURIComponent(account)}?secret=${secret}&issuer=${encodeURIComponent(issuer)}`;

interface AuthList {
  rows: { id: string; name: string; account: string; folderId: string; code: string; valid: boolean; favourite: boolean; period: number; remaining: number }[];
  folders: { id: string; name: string; vaultId: string; parentId: string | null }[];
  homeId: string | null;
  vaultId: string | null;
}

async function coded(seeded: SeededCore, folder: KeyedRecord, title: string, totp: string, user: SignedIn = seeded.seeder): Promise<string> {
  const id = randomUUID();
  await putItem(user, folder, id, loginValue(title, { username: "kim" }, { totp }));
  return id;
}

describe("authList and code", () => {
  it("makes the Codes vault and list, and lists every readable login with a key outside fill-only folders", async () => {
    const seeded = await seededCore(scenario.service);
    const gmail2fa = await coded(seeded, seeded.lists.passwords, "Mail 2FA", link(KEY_A, "Google", "kim@example.org"));
    const fillCode = await coded(seeded, seeded.lists.fill, "Fill 2FA", link(KEY_B, "Corp", "kim"), seeded.owner);
    await answerOf(seeded.core, { type: "sync" });
    const list = await answerOf<AuthList>(seeded.core, { type: "authList" });
    const home = list.folders.find((folder) => folder.id === list.homeId);
    expect(home).toMatchObject({ name: "Codes", parentId: null, vaultId: list.vaultId });
    expect(list.rows.map((row) => row.id)).toEqual([gmail2fa]);
    expect(list.rows[0]).toMatchObject({ name: "Mail 2FA", account: "kim", valid: true, favourite: false, period: 30 });
    expect([totpNow(link(KEY_A, "G", "k")).code, totpNow(link(KEY_A, "G", "k"), Date.now() - 30_000).code]).toContain(list.rows[0]!.code);
    // A fill-only login is not listed, but its code is answered.
    expect(await answerOf(seeded.core, { type: "code", id: fillCode })).toMatchObject({ period: 30, code: expect.stringMatching(/^\d{6}$/u) });
    // The vault is made once.
    await answerOf(seeded.core, { type: "authList" });
    const own = [...vaultData(scenario.service.state).members.values()].filter((members) => members.get(seeded.account.id)?.kind === "personal");
    expect(own).toHaveLength(2);
  });

  it("answers homeId null when the service cannot be reached and there is no Codes vault", async () => {
    const seeded = await seededCore(scenario.service);
    for (const route of ["GET /api/sync", "POST /api/vaults"]) scenario.service.faults.set(route, { kind: "drop" });
    expect(await answerOf(seeded.core, { type: "authList" })).toMatchObject({ homeId: null, vaultId: null, folders: [] });
  });

  it.each([
    ["a login without a key", "gmail", { status: 404, code: "not_found" }],
    ["an unreadable item", "unreadable", { status: 404, code: "not_found" }],
  ] as const)("refuses the code of %s", async (_name, item, error) => {
    const seeded = await seededCore(scenario.service);
    expect(await refusal(seeded.core, { type: "code", id: seeded.items[item] })).toEqual(error);
  });

  it("answers 500 error for a key that cannot be read, and lists it without a code", async () => {
    const seeded = await seededCore(scenario.service);
    const broken = await coded(seeded, seeded.lists.passwords, "Broken", "otpauth://totp/x?secret=");
    await answerOf(seeded.core, { type: "sync" });
    expect(await refusal(seeded.core, { type: "code", id: broken })).toEqual({ status: 500, code: "error" });
    const list = await answerOf<AuthList>(seeded.core, { type: "authList" });
    expect(list.rows.find((row) => row.id === broken)).toMatchObject({ code: "", remaining: 0, period: 30, valid: false });
  });
});

describe("reading and importing keys", () => {
  it.each([
    ["an empty text", ""],
    ["blank lines only", "\n  \n"],
    ["a text that is no key", "not a key!"],
  ])("refuses %s with 400 bad_code", async (_name, text) => {
    const seeded = await seededCore(scenario.service);
    expect(await refusal(seeded.core, { type: "authRead", text })).toEqual({ status: 400, code: "bad_code" });
    expect(await refusal(seeded.core, { type: "authAdd", text })).toEqual({ status: 400, code: "bad_code" });
  });

  it("counts the same key twice in one text and a key already stored as duplicates", async () => {
    const seeded = await seededCore(scenario.service);
    await coded(seeded, seeded.lists.passwords, "Stored", link(KEY_C, "Stored", "kim"));
    await answerOf(seeded.core, { type: "sync" });
    const text = [link(KEY_A, "Google", "kim@example.org"), KEY_A, link(KEY_C, "Again", "kim"), KEY_B].join("\n");
    const read = await answerOf<{ fresh: unknown[]; dupes: number; skipped: number; folders: { name: string; isDefault: boolean }[] }>(seeded.core, { type: "authRead", text });
    expect(read.fresh).toEqual([{ issuer: "Google", account: "kim@example.org" }, { issuer: "", account: "" }]);
    expect(read).toMatchObject({ dupes: 2, skipped: 0 });
    expect(read.folders).toEqual([{ id: expect.any(String), name: "Codes", isDefault: true }]);
  });

  it("adds the fresh keys to the codes home, titled by the names given, then the issuer, account or \"Authenticator\"", async () => {
    const seeded = await seededCore(scenario.service);
    const text = [link(KEY_A, "Google", "kim@example.org"), link(KEY_B, "", "bob"), KEY_C].join("\n");
    expect(await answerOf(seeded.core, { type: "authAdd", text, names: ["  My mail  "] })).toEqual({ added: 3, dupes: 0, skipped: 0 });
    const list = await answerOf<AuthList>(seeded.core, { type: "authList" });
    expect(list.rows.map((row) => [row.name, row.folderId === list.homeId])).toEqual([
      ["Authenticator", true],
      ["bob", true],
      ["My mail", true],
    ]);
    expect(await answerOf(seeded.core, { type: "authAdd", text })).toEqual({ added: 0, dupes: 3, skipped: 0 });
  });

  it.each([
    ["a read share", "read", { status: 404, code: "not_found" }],
    ["a list that does not exist", "missing", { status: 404, code: "not_found" }],
  ])("refuses an import into %s", async (_name, list, error) => {
    const seeded = await seededCore(scenario.service);
    const folderId = list === "missing" ? "missing" : seeded.lists.read.id;
    expect(await refusal(seeded.core, { type: "authAdd", text: KEY_A, folderId })).toEqual(error);
  });

  it("imports into the list named", async () => {
    const seeded = await seededCore(scenario.service);
    await answerOf(seeded.core, { type: "authAdd", text: KEY_A, folderId: seeded.lists.work.id });
    const list = await answerOf<AuthList>(seeded.core, { type: "authList" });
    expect(list.rows.map((row) => row.folderId)).toEqual([seeded.lists.work.id]);
  });
});

describe("renaming and favourites", () => {
  it("keeps the first 200 characters of a name, and refuses blanks with 400 even while signed out", async () => {
    const seeded = await seededCore(scenario.service);
    const id = await coded(seeded, seeded.lists.passwords, "Old", link(KEY_A, "G", "k"));
    await answerOf(seeded.core, { type: "sync" });
    expect(await answerOf(seeded.core, { type: "authRename", id, name: `  ${"é".repeat(250)} ` })).toEqual({ ok: true });
    expect(await answerOf(seeded.core, { type: "item", id })).toMatchObject({ title: "é".repeat(200) });
    expect(await refusal(coreRig().core, { type: "authRename", id, name: "   " })).toEqual({ status: 400, code: "bad_request" });
  });

  it("marks a favourite only for exactly true", async () => {
    const seeded = await seededCore(scenario.service);
    const id = await coded(seeded, seeded.lists.passwords, "Fav", link(KEY_A, "G", "k"));
    await answerOf(seeded.core, { type: "sync" });
    const favourite = async () => (await answerOf<AuthList>(seeded.core, { type: "authList" })).rows.find((row) => row.id === id)?.favourite;
    await answerOf(seeded.core, { type: "authFavourite", id, favourite: true });
    expect(await favourite()).toBe(true);
    await answerOf(seeded.core, { type: "authFavourite", id, favourite: "yes" });
    expect(await favourite()).toBe(false);
  });

  it.each([
    ["a login without a key", "gmail", { status: 403, code: "read_only" }],
    ["a note", "note", { status: 403, code: "read_only" }],
    ["an unreadable item", "unreadable", { status: 404, code: "not_found" }],
  ] as const)("refuses to rename or mark %s", async (_name, item, error) => {
    const seeded = await seededCore(scenario.service);
    expect(await refusal(seeded.core, { type: "authRename", id: seeded.items[item], name: "New" })).toEqual(error);
    expect(await refusal(seeded.core, { type: "authFavourite", id: seeded.items[item], favourite: true })).toEqual(error);
  });

  it.each([
    // A newer format's key is not read by this client: to it the login has no key.
    ["a login of a newer format", "passwords", { status: 403, code: "read_only" }],
  ])("refuses to rename %s with a key", async (_name, list, error) => {
    const seeded = await seededCore(scenario.service);
    const id = randomUUID();
    const value = list === "fill" ? loginValue("Fill 2FA", {}, { totp: link(KEY_A, "G", "k") }) : { v: 3, type: "login", title: "Future", fields: {}, totp: link(KEY_A, "G", "k") };
    await putItem(list === "fill" ? seeded.owner : seeded.seeder, seeded.lists[list as "fill" | "passwords"], id, value);
    await answerOf(seeded.core, { type: "sync" });
    expect(await refusal(seeded.core, { type: "authRename", id, name: "New" })).toEqual(error);
  });
});

describe("merging Codes vaults", () => {
  interface TwoVaults {
    seeded: SeededCore;
    keeper: KeyedRecord;
    other: KeyedRecord;
    keeperHome: KeyedRecord;
  }

  /** Two personal "Codes" vaults; the keeper is the one whose id sorts first. */
  async function twoCodesVaults(): Promise<TwoVaults> {
    const seeded = await seededCore(scenario.service);
    const first = await createVault(seeded.seeder, "Codes");
    const second = await createVault(seeded.seeder, "Codes");
    const [keeper, other] = new Intl.Collator().compare(first.id, second.id) < 0 ? [first, second] : [second, first];
    const keeperHome = await createFolder(seeded.seeder, keeper!, "Codes");
    await openAtUnlock(seeded.seeder, [seeded.vaults.passwords.id, seeded.vaults.team.id, "shared", keeper!.id, other!.id]);
    return { seeded, keeper: keeper!, other: other!, keeperHome };
  }

  async function subFolder(user: SignedIn, vault: KeyedRecord, parent: KeyedRecord | null, name: string, kind: "list" | "folder" = "list"): Promise<KeyedRecord> {
    const id = randomUUID();
    const keys = await newFolderKeys(vault.key, id, name, kind);
    await user.http.post(`/api/vaults/${vault.id}/folders`, {
      id,
      wrappedFolderKey: keys.wrappedFolderKey,
      encryptedName: keys.encryptedName,
      vaultKeyVersion: 1,
      ...(parent ? { parentId: parent.id } : {}),
    });
    return { id, key: keys.folderKey };
  }

  const folderIds = (vaultId: string): string[] => [...vaultData(scenario.service.state).folders.values()].filter((f) => f.vaultId === vaultId).map((f) => f.id);

  async function relock(seeded: SeededCore): Promise<void> {
    // A fresh unlock reads the preferences that open both Codes vaults.
    await answerOf(seeded.core, { type: "lock" });
    await answerOf(seeded.core, { type: "unlock", password: seeded.account.password });
  }

  it("moves the later vault's items into the first, keeping their paths, and deletes only its emptied twins", async () => {
    const { seeded, keeper, other, keeperHome } = await twoCodesVaults();
    const otherHome = await createFolder(seeded.seeder, other, "Codes");
    const otherWork = await subFolder(seeded.seeder, other, otherHome, "Work");
    const lonely = await subFolder(seeded.seeder, other, null, "Old");
    const inHome = await coded(seeded, otherHome, "Home code", link(KEY_A, "A", "a"));
    const inWork = await coded(seeded, otherWork, "Work code", link(KEY_B, "B", "b"));
    await relock(seeded);

    const list = await answerOf<AuthList>(seeded.core, { type: "authList" });
    expect(list.homeId).toBe(keeperHome.id);
    const byName = new Map(list.rows.map((row) => [row.name, row]));
    expect(byName.get("Home code")?.folderId).toBe(keeperHome.id);
    const keeperWork = list.folders.find((folder) => folder.name === "Work")!;
    expect(keeperWork).toMatchObject({ vaultId: keeper.id, parentId: keeperHome.id });
    expect(byName.get("Work code")?.folderId).toBe(keeperWork.id);

    const items = vaultData(scenario.service.state).items;
    expect(items.has(inHome) || items.has(inWork)).toBe(false);
    expect(folderIds(other.id)).toEqual([lonely.id]);
    expect(vaultData(scenario.service.state).vaults.has(other.id)).toBe(true);
    // The empty list without a twin is not shown while a codes home exists.
    expect(list.folders.map((folder) => folder.id)).not.toContain(lonely.id);
  });

  it("keeps a list that holds an unreadable item or a file folder", async () => {
    const { seeded, keeper, other, keeperHome } = await twoCodesVaults();
    const otherHome = await createFolder(seeded.seeder, other, "Codes");
    const sealed = await subFolder(seeded.seeder, other, otherHome, "Sealed");
    const files = await subFolder(seeded.seeder, other, otherHome, "Files");
    await subFolder(seeded.seeder, other, files, "Scans", "folder");
    await subFolder(seeded.seeder, keeper, keeperHome, "Sealed");
    await subFolder(seeded.seeder, keeper, keeperHome, "Files");
    await putUnreadable(seeded.seeder, sealed, randomUUID());
    await coded(seeded, otherHome, "Home code", link(KEY_A, "A", "a"));
    await relock(seeded);

    await answerOf(seeded.core, { type: "authList" });
    const left = folderIds(other.id);
    expect(left).toEqual(expect.arrayContaining([otherHome.id, sealed.id, files.id]));
  });

  it("deletes nothing while the moves have not reached the service, and finishes once they can", async () => {
    const { seeded, other, keeperHome } = await twoCodesVaults();
    const otherHome = await createFolder(seeded.seeder, other, "Codes");
    const original = await coded(seeded, otherHome, "Home code", link(KEY_A, "A", "a"));
    await relock(seeded);

    scenario.service.faults.set("PUT /api/items/:id", { kind: "status", status: 503, json: { error: "unavailable" } });
    const during = await answerOf<AuthList>(seeded.core, { type: "authList" });
    expect(vaultData(scenario.service.state).items.has(original)).toBe(true);
    expect(folderIds(other.id)).toEqual([otherHome.id]);
    // Both the original and its waiting copy are there; neither is lost.
    expect(during.rows.filter((row) => row.name === "Home code")).toHaveLength(2);
    const again = await answerOf<AuthList>(seeded.core, { type: "authList" });
    expect(again.rows.filter((row) => row.name === "Home code")).toHaveLength(2);

    scenario.service.faults.clear();
    await answerOf(seeded.core, { type: "sync" });
    const after = await answerOf<AuthList>(seeded.core, { type: "authList" });
    expect(after.rows.filter((row) => row.name === "Home code").map((row) => row.folderId)).toEqual([keeperHome.id]);
    expect(vaultData(scenario.service.state).items.has(original)).toBe(false);
    expect(folderIds(other.id)).toEqual([]);
  });

  it("keeps one of the keeper's twin lists: the one in use, else the smaller id; a twin with a file folder stays", async () => {
    const { seeded, keeper, other, keeperHome } = await twoCodesVaults();
    const twins = await Promise.all([1, 2, 3].map(() => subFolder(seeded.seeder, keeper, keeperHome, "Work")));
    const [used, ...empty] = twins;
    await coded(seeded, used!, "Used code", link(KEY_B, "B", "b"));
    const withFiles = empty[0]!;
    await subFolder(seeded.seeder, keeper, withFiles, "Scans", "folder");
    const otherHome = await createFolder(seeded.seeder, other, "Codes");
    await coded(seeded, otherHome, "Home code", link(KEY_A, "A", "a"));
    await relock(seeded);

    await answerOf(seeded.core, { type: "authList" });
    const left = folderIds(keeper.id);
    expect(left).toEqual(expect.arrayContaining([keeperHome.id, used!.id, withFiles.id]));
    expect(left).not.toContain(empty[1]!.id);
  });

  it("never merges a Codes vault shared with the user", async () => {
    let shared: KeyedRecord | undefined;
    let sharedList: KeyedRecord | undefined;
    let code = "";
    const seeded = await seededCore(scenario.service, {}, async ({ seeder, owner }) => {
      await createVault(seeder, "Codes").then((own) => createFolder(seeder, own, "Codes"));
      shared = await createVault(owner, "Codes");
      sharedList = await createFolder(owner, shared, "Codes");
      await shareVaultWith(scenario.service, shared, seeder, "member");
      code = randomUUID();
      await putItem(owner, sharedList, code, loginValue("Team code", {}, { totp: link(KEY_A, "A", "a") }));
      return [shared.id];
    });
    const list = await answerOf<AuthList>(seeded.core, { type: "authList" });
    expect(list.rows.find((row) => row.id === code)).toMatchObject({ folderId: sharedList!.id });
    expect(folderIds(shared!.id)).toEqual([sharedList!.id]);
  });
});

describe("without an account", () => {
  it("answers 423 locked", async () => {
    const { service } = scenario;
    await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const { core } = coreRig();
    for (const type of ["authList", "authRead", "authAdd", "authFavourite", "code"]) {
      expect(await refusal(core, { type, id: "x", text: KEY_A })).toEqual({ status: 423, code: "locked" });
    }
  });
});
