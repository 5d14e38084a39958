// The vault client reads all its items from the database only when the view they make may have
// changed: a sync pass that brings nothing builds nothing again, one that brings a change shows it.
import { randomUUID } from "node:crypto";
import { describe, expect, it } from "vitest";
import { createVaultClient, type VaultClient } from "../../web/vault";
import { countRangeReads } from "../support/counting-store";
import { createMemoryRecordStore } from "../support/memory-record-store";
import { useStandIn } from "./harness";
import { anotherDevice, createFolder, createVault, putItem, signedIn, type KeyedRecord, type SignedIn } from "./vault-scenario";

const scenario = useStandIn();

interface Setup {
  kim: SignedIn;
  home: KeyedRecord;
  list: KeyedRecord;
  client: VaultClient;
  itemReads: () => number;
}

async function setUp(): Promise<Setup> {
  const kim = await signedIn(scenario.service, "kim@example.org");
  const home = await createVault(kim, "Home");
  const list = await createFolder(kim, home, "Passwords");
  for (const title of ["Bank", "Mail", "Shop"]) await putItem(kim, list, randomUUID(), { title });
  const counted = countRangeReads(createMemoryRecordStore(), "item:");
  const itemReads = () => counted.count;
  const client = await createVaultClient({ http: kim.http, store: counted.store, vmk: kim.account.vmk, keyPair: kim.account.keyPair });
  await client.sync();
  return { kim, home, list, client, itemReads };
}

const titles = (client: VaultClient): string[] => client.items().map((i) => (i.value as { title: string }).title).sort();

describe("vault client reads", () => {
  it("reads no item record again over passes that bring nothing, and keeps the same list", async () => {
    const { client, itemReads } = await setUp();
    const before = client.items();
    expect(titles(client)).toEqual(["Bank", "Mail", "Shop"]);
    const reads = itemReads();
    for (let i = 0; i < 5; i++) expect(await client.sync()).toMatchObject({ online: true, sent: 0 });
    expect(itemReads() - reads).toBe(0);
    // The very same entries: what the screens sorted from them stays good.
    const after = client.items();
    expect(after).toHaveLength(before.length);
    expect(after.every((item, i) => item === before[i])).toBe(true);
  });

  it.each([
    {
      what: "an item another device added",
      change: async ({ kim, list }: Setup) => {
        await putItem(await anotherDevice(scenario.service, kim), list, randomUUID(), { title: "Work" });
      },
      expect: (client: VaultClient) => expect(titles(client)).toEqual(["Bank", "Mail", "Shop", "Work"]),
    },
    {
      what: "an item saved here",
      change: async ({ client, list }: Setup) => {
        await client.save({ folderId: list.id, value: { v: 2, type: "login", title: "Work" } });
      },
      expect: (client: VaultClient) => {
        expect(titles(client)).toEqual(["Bank", "Mail", "Shop", "Work"]);
        expect(client.items().some((i) => i.pending)).toBe(false);
      },
    },
    {
      what: "a list another device made, with no item in it",
      change: async ({ kim, home }: Setup) => {
        await createFolder(await anotherDevice(scenario.service, kim), home, "Travel");
      },
      expect: (client: VaultClient) => expect(client.folders.map((f) => f.name).sort()).toEqual(["Passwords", "Travel"]),
    },
  ])("builds the view again after a pass that brings $what", async ({ change, expect: shows }) => {
    const setup = await setUp();
    const reads = setup.itemReads();
    await change(setup);
    await setup.client.sync();
    shows(setup.client);
    expect(setup.itemReads()).toBeGreaterThan(reads);
    // And the pass after it brings nothing again.
    const after = setup.itemReads();
    await setup.client.sync();
    expect(setup.itemReads()).toBe(after);
  });

  it("hides and shows a unit's items when it closes and opens, with no record changed", async () => {
    const { kim, home, client } = await setUp();
    await client.closeUnit(home.id);
    expect(client.items()).toEqual([]);
    await client.sync();
    expect(client.items()).toEqual([]);
    expect((await client.openUnit(home.id, { vmk: kim.account.vmk })).ok).toBe(true);
    expect(titles(client)).toEqual(["Bank", "Mail", "Shop"]);
  });
});
