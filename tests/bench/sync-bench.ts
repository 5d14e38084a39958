// Delta sync figures against the stand-in on loopback, over fake-indexeddb. Not a timed test; run:
//   npx esbuild tests/bench/sync-bench.ts --bundle --platform=node --format=esm --packages=external \
//     --outfile=build/sync-bench.mjs && node build/sync-bench.mjs
// Figures: the first full sync of 10,000 items (target ≤ 3 s) and an incremental pass of 10
// changes with 10,000 items cached (target ≤ 200 ms). Each run starts from its own database.
import { randomUUID } from "node:crypto";
import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { encryptJson } from "../../web/crypto";
import { syncOnce, createEncryptedCache, type EncryptedCache, createRecordStore } from "../../web/vault";
import { startStandIn } from "../service/standin/server";
import { vaultData } from "../service/standin/vault-data";
import { createFolder, createVault, signedIn, type KeyedRecord } from "../service/vault-scenario";

const ITEMS = 10_000;
const CHANGES = 10;
const RUNS = 3;

function loginValue(i: number, edit = 0): unknown {
  return {
    v: 2,
    type: "login",
    title: `Account number ${i}${edit ? ` (edit ${edit})` : ""}`,
    fields: [
      { name: "username", value: `user${i}@example.org` },
      { name: "password", value: `pw-${i}-${"x".repeat(20)}`, hidden: true },
    ],
    sites: [{ uri: `https://site${i % 500}.example.com/login`, match: "domain" }],
    notes: "A note of moderate length, as people write them, to keep the record realistic.",
    createdAt: "2026-01-01T00:00:00.000Z",
    updatedAt: "2026-01-02T00:00:00.000Z",
  };
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

async function freshCache(vmk: Uint8Array): Promise<EncryptedCache> {
  const store = createRecordStore({ factory: new IDBFactory(), keyRange: IDBKeyRange });
  return createEncryptedCache(store, vmk);
}

async function main(): Promise<void> {
  const service = await startStandIn();
  try {
    const user = await signedIn(service, "bench@example.org");
    const folder: KeyedRecord = await createFolder(user, await createVault(user, "Bench"), "Passwords");
    const data = vaultData(service.state);
    const ids: string[] = [];
    for (let i = 0; i < ITEMS; i++) {
      const id = randomUUID();
      ids.push(id);
      const ciphertext = await encryptJson(folder.key, id, loginValue(i));
      data.putItem({ id, folderId: folder.id, version: 1, ciphertext, keyVersion: 1 });
    }

    const full: number[] = [];
    let cache: EncryptedCache | undefined;
    for (let run = 0; run < RUNS; run++) {
      cache = await freshCache(user.account.vmk);
      const start = performance.now();
      const result = await syncOnce(user.http, cache);
      full.push(performance.now() - start);
      if (result.changed !== ITEMS + 2) throw new Error(`full sync delivered ${result.changed}`);
    }

    const incremental: number[] = [];
    for (let run = 0; run < RUNS * 2; run++) {
      // Eight edits, one new item and one deletion.
      for (let c = 0; c < CHANGES - 2; c++) {
        const i = (run * CHANGES + c) % ITEMS;
        const row = data.items.get(ids[i]!)!;
        data.putItem({ ...row, version: row.version + 1, ciphertext: await encryptJson(folder.key, row.id, loginValue(i, run + 1)) });
      }
      const added = randomUUID();
      data.putItem({ id: added, folderId: folder.id, version: 1, ciphertext: await encryptJson(folder.key, added, loginValue(run)), keyVersion: 1 });
      data.deleteItem(ids.pop()!);
      const start = performance.now();
      const result = await syncOnce(user.http, cache!);
      incremental.push(performance.now() - start);
      if (result.changed !== CHANGES) throw new Error(`incremental pass saw ${result.changed} changes`);
    }

    const cached = (await cache!.keys("item:")).length;

    // A folder deleted elsewhere: the pass reads every cached item to find what lay in it.
    const empty = await createFolder(user, await createVault(user, "Spare"), "Empty");
    await syncOnce(user.http, cache!);
    await user.http.del(`/api/folders/${empty.id}`);
    const start = performance.now();
    await syncOnce(user.http, cache!);
    const folderPass = performance.now() - start;
    console.log(`first full sync of ${ITEMS} items: median ${median(full).toFixed(0)} ms (runs: ${full.map((t) => t.toFixed(0)).join(", ")}); target ≤ 3000 ms`);
    console.log(
      `incremental pass of ${CHANGES} changes with ${cached} cached: median ${median(incremental).toFixed(1)} ms (runs: ${incremental.map((t) => t.toFixed(1)).join(", ")}); target ≤ 200 ms`,
    );
    console.log(`pass with a folder tombstone over ${cached} cached items: ${folderPass.toFixed(0)} ms`);
  } finally {
    await service.close();
  }
}

await main();
