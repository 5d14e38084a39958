// A service that turns against the client, at the core: what it can alter is what it stores and
// answers (key-derivation parameters, records, sharing keys). The core must never spend unbounded
// work on its say-so, show one item's secret under another item, or write new secrets under a key
// the service chose.
import { describe, expect, it } from "vitest";
import { randomKey, sealTo } from "../../web/crypto";
import { answerOf, coreAccount, coreRig } from "./core-harness";
import { refusal, seededCore } from "./core-vault-seed";
import { useStandIn } from "./harness";
import { vaultData } from "./standin/vault-data";

const scenario = useStandIn();

describe("a hostile service", () => {
  it.each([
    ["an opslimit of 2^32", { opslimit: 2 ** 32 }],
    ["a memlimit of 4 TiB", { memlimit: 2 ** 42 }],
    ["a memlimit beyond safe integers", { memlimit: 2 ** 60 }],
    ["a limit that is not a number", { opslimit: "3" }],
  ])("refuses the sign-in at once for %s, before the password is used", async (_name, change) => {
    const { service } = scenario;
    const kim = await coreAccount(service, { email: "kim@example.org", password: "Kim's long master password" });
    const stored = service.state.accountByEmail(kim.email);
    if (!stored) throw new Error("no account");
    stored.record.kdf = { ...stored.record.kdf, ...change } as typeof stored.record.kdf;
    const { core, local } = coreRig();
    const started = Date.now();
    const answer = await core.handle({ type: "signIn", server: service.origin, email: kim.email, password: kim.password });
    expect(Date.now() - started).toBeLessThan(5_000);
    expect(answer).toEqual({ ok: false, error: { status: 500, code: "BAD_KDF" } });
    // Nothing was derived, so no login was tried and nothing was kept.
    expect(service.log.count("POST /api/login")).toBe(0);
    expect([...local.data.keys()].filter((key) => key !== "server")).toEqual([]);
    expect(await core.status()).toMatchObject({ state: "signed_out" });
  });

  it("a record moved onto another item of the same list does not open there", async () => {
    const seeded = await seededCore(scenario.service);
    const data = vaultData(scenario.service.state);
    const gmail = data.items.get(seeded.items.gmail);
    const note = data.items.get(seeded.items.note);
    if (!gmail || !note) throw new Error("seed missing");
    // Same list, same key: only the item id bound into the ciphertext stands in the way.
    data.putItem({ ...note, ciphertext: gmail.ciphertext, version: note.version + 1 });
    await answerOf(seeded.core, { type: "sync" });
    expect(await refusal(seeded.core, { type: "item", id: seeded.items.note })).toEqual({ status: 404, code: "not_found" });
    const listed = await answerOf<{ items: { id: string; title: string }[] }>(seeded.core, { type: "list" });
    expect(listed.items.filter((row) => row.title === "Gmail").map((row) => row.id)).toEqual([seeded.items.gmail]);
    expect(JSON.stringify(listed)).not.toContain(seeded.items.note);
    expect(await seeded.core.item({ id: seeded.items.gmail })).toMatchObject({ password: "gmail secret" });
  });

  it("a folder key the service swapped into a share opens nothing and receives no new secret", async () => {
    const seeded = await seededCore(scenario.service);
    const data = vaultData(scenario.service.state);
    const folderId = seeded.lists.write.id;
    const share = data.share(folderId, seeded.account.id);
    if (!share) throw new Error("seed missing");
    // A key the service knows, sealed to the account's public key as any share is.
    const chosen = await randomKey();
    data.shareFolder({ ...share, sealedFolderKey: await sealTo(seeded.account.keyPair.publicKey, chosen) });
    await answerOf(seeded.core, { type: "sync" });

    expect(await refusal(seeded.core, { type: "item", id: seeded.items.write })).toEqual({ status: 404, code: "not_found" });
    const writesBefore = scenario.service.log.count("PUT /api/items/:id");
    expect(await refusal(seeded.core, { type: "itemSave", folderId, title: "New secret", username: "kim", password: "never under that key" })).toEqual({ status: 404, code: "not_found" });
    expect(await refusal(seeded.core, { type: "itemSave", id: seeded.items.write, folderId, title: "Changed", password: "nor this" })).toEqual({ status: 404, code: "not_found" });
    // Nothing was queued either: a push sends no item.
    await answerOf(seeded.core, { type: "sync" });
    expect(scenario.service.log.count("PUT /api/items/:id")).toBe(writesBefore);
    // The lists the service left alone still take writes, and those reach it.
    const id = await answerOf<string>(seeded.core, { type: "itemSave", folderId: seeded.lists.passwords.id, title: "Shop", password: "pw" });
    expect(await seeded.core.item({ id })).toMatchObject({ title: "Shop", password: "pw" });
    await answerOf(seeded.core, { type: "sync" });
    expect(scenario.service.log.count("PUT /api/items/:id")).toBe(writesBefore + 1);
  });
});
