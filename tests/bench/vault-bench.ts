// Vault client figures with a 10,000-item account, against the stand-in on loopback, over
// fake-indexeddb. Not a timed test; run:
//   npx esbuild tests/bench/vault-bench.ts --bundle --platform=node --format=esm --packages=external \
//     --outfile=build/vault-bench.mjs && node build/vault-bench.mjs
// Figures:
// - list ready after the keys are open, warm cache (target ≤ 500 ms): from the vault master key in
//   hand to the item list answered by a new client (opening the cache, both builds of the view, every
//   record and item decrypted once);
// - search per query (target ≤ 16 ms), over the ready client, the first query apart;
// - save to shown (target ≤ 300 ms): from `save` called to the new value listed;
// - a rebuild with everything already decrypted (what every change costs afterwards).
import { randomUUID } from "node:crypto";
import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { encryptJson } from "../../web/crypto";
import { createMemoryRecordStore } from "../support/memory-record-store";
import { createRecordStore, type RecordStore, createVaultClient, type VaultClient } from "../../web/vault";
import { startStandIn } from "../service/standin/server";
import { vaultData } from "../service/standin/vault-data";
import { createFolder, createVault, signedIn, type SignedIn } from "../service/vault-scenario";
import { benchLogin } from "./bench-logins";

const ITEMS = 10_000;
const RUNS = 5;
const QUERIES = ["account number 1234", "SITE42.example", "user777@", "number 9", "no such thing", "a", "pension"];
const SAVES = 10;

function loginValue(i: number): unknown {
  return { ...benchLogin(i), custom: [{ name: "Notes", value: "A note of moderate length, as people write them.", hidden: false }] };
}

const pause = (ms: number): Promise<void> => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values: number[]): number => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const fmt = (values: number[], digits = 0): string => values.map((v) => v.toFixed(digits)).join(", ");

function clientOn(user: SignedIn, store: RecordStore): Promise<VaultClient> {
  return createVaultClient({ http: user.http, store, vmk: user.account.vmk, keyPair: user.account.keyPair });
}

async function main(): Promise<void> {
  const service = await startStandIn();
  try {
    const user = await signedIn(service, "bench@example.org");
    const folder = await createFolder(user, await createVault(user, "Bench"), "Passwords");
    const data = vaultData(service.state);
    for (let i = 0; i < ITEMS; i++) {
      const id = randomUUID();
      data.putItem({ id, folderId: folder.id, version: 1, ciphertext: await encryptJson(folder.key, id, loginValue(i)), keyVersion: 1 });
    }
    const store = createRecordStore({ factory: new IDBFactory(), keyRange: IDBKeyRange });
    // Warm the cache: a first client pulls everything, then goes (as at lock).
    const first = await clientOn(user, store);
    await first.sync();
    if (first.items().length !== ITEMS) throw new Error(`the first client lists ${first.items().length}`);

    const ready: number[] = [];
    // Processor time of the process as well: on a shared, loaded machine the wall clock also
    // counts the time other programs held the processor.
    const readyCpu: number[] = [];
    let client: VaultClient | undefined;
    for (let run = 0; run < RUNS; run++) {
      // The last client's search texts are made after its list was shown: let that finish first.
      await pause(200);
      const start = performance.now();
      const cpu = process.cpuUsage();
      client = await clientOn(user, store);
      const count = client.items().length;
      ready.push(performance.now() - start);
      const used = process.cpuUsage(cpu);
      readyCpu.push((used.user + used.system) / 1000);
      if (count !== ITEMS) throw new Error(`listed ${count}`);
    }
    const c = client!;

    // The same records in memory: what the database's reading adds to the figure above.
    const inMemory = createMemoryRecordStore(await store.entries(""));
    const readyInMemory: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      await pause(200);
      const start = performance.now();
      const other = await clientOn(user, inMemory);
      other.items();
      readyInMemory.push(performance.now() - start);
    }

    // A person types the first letter some time after the list appears.
    await pause(200);
    const firstQuery = performance.now();
    c.search(QUERIES[0]);
    const firstQueryMs = performance.now() - firstQuery;
    const perQuery: number[] = [];
    for (let round = 0; round < 20; round++) {
      for (const query of QUERIES) {
        const start = performance.now();
        c.search(query);
        perQuery.push(performance.now() - start);
      }
    }

    const shown: number[] = [];
    const sent: number[] = [];
    for (let i = 0; i < SAVES; i++) {
      await c.sync();
      const start = performance.now();
      const id = await c.save({ folderId: folder.id, value: { v: 2, type: "login", title: `Saved ${i}` } });
      const listed = c.items().some((item) => item.id === id);
      shown.push(performance.now() - start);
      if (!listed) throw new Error("a saved item was not listed");
      await c.sync();
      sent.push(performance.now() - start);
    }

    // A rebuild with nothing new to decrypt: a unit closed and opened again.
    const unit = c.units[0]!.id;
    const rebuilds: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      await c.closeUnit(unit);
      const start = performance.now();
      await c.openUnit(unit, { vmk: user.account.vmk });
      c.items();
      rebuilds.push(performance.now() - start);
    }

    console.log(
      `list ready after the keys are open, ${ITEMS} items, warm cache: median ${median(ready).toFixed(0)} ms (runs: ${fmt(ready)}), processor time median ${median(readyCpu).toFixed(0)} ms; target ≤ 500 ms`,
    );
    console.log(`the same with the records held in memory instead of IndexedDB: median ${median(readyInMemory).toFixed(0)} ms (runs: ${fmt(readyInMemory)})`);
    console.log(
      `search over ${ITEMS} items: median ${median(perQuery).toFixed(2)} ms, worst ${Math.max(...perQuery).toFixed(2)} ms per query; first query after the list is shown ${firstQueryMs.toFixed(1)} ms; target ≤ 16 ms`,
    );
    console.log(`save to shown: median ${median(shown).toFixed(1)} ms (runs: ${fmt(shown, 1)}); target ≤ 300 ms`);
    console.log(`save to sent and pulled back (one sync pass): median ${median(sent).toFixed(0)} ms`);
    console.log(`rebuild with every text already decrypted (unit opened again): median ${median(rebuilds).toFixed(0)} ms (runs: ${fmt(rebuilds)})`);
  } finally {
    await service.close();
  }
}

await main();
