// Unlock by master password through the client core, 10,000 items in the warm cache, the stand-in
// on loopback, over fake-indexeddb, at the default key-derivation strength. Not a timed test; run:
//   npx esbuild tests/bench/unlock-bench.ts --bundle --platform=node --format=esm --packages=external \
//     --outfile=build/unlock-bench.mjs && node build/unlock-bench.mjs
// Figures, each the median of several lock-and-unlock rounds:
// - the key derivation (Argon2id at the account's parameters), measured alone, as the core runs it;
// - the rest (target ≤ 500 ms): the `unlock` message to status "unlocked" with the list ready
//   (the core's items read back), less the derivation: opening the record, the device keys, the
//   account check with the service, the session with its vault client over the cache, the list.
// - then the sync the Passwords tab asks for as it opens, answered (it waits for the pass that the
//   unlock started, and one more), with how many times all the item records were read from the
//   database from the unlock to then.
import { randomUUID } from "node:crypto";
import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { createCore, type DocumentsContext, type KeyValueStore } from "../../web/core";
import { deriveLoginKeys, encryptJson } from "../../web/crypto";
import { createRecordStore, createVaultClient } from "../../web/vault";
import { createTestFetch } from "../service/node-fetch";
import { clientOf } from "../service/signed-in";
import { countRangeReads } from "../support/counting-store";
import { addAccount, addDevice } from "../service/standin/fixture";
import { startStandIn } from "../service/standin/server";
import { vaultData } from "../service/standin/vault-data";
import { createFolder, createVault } from "../service/vault-scenario";
import { benchLogin } from "./bench-logins";

const ITEMS = 10_000;
const RUNS = 5;
const PASSWORD = "A bench master password of ordinary length";


function store(): KeyValueStore {
  const data = new Map<string, unknown>();
  return {
    get: async (keys) => Object.fromEntries(keys.filter((k) => data.has(k)).map((k) => [k, structuredClone(data.get(k))])),
    set: async (values) => {
      for (const [k, v] of Object.entries(values)) data.set(k, structuredClone(v));
    },
    remove: async (keys) => {
      for (const k of typeof keys === "string" ? [keys] : keys) data.delete(k);
    },
  };
}

const pause = (ms: number): Promise<void> => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values: number[]): number => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const fmt = (values: number[]): string => values.map((v) => v.toFixed(0)).join(", ");

async function main(): Promise<void> {
  const service = await startStandIn();
  try {
    // The default strength of new accounts: opslimit 3, 64 MiB.
    const account = await addAccount(service, { email: "bench@example.org", password: PASSWORD, opslimit: 3, memlimit: 67_108_864 });
    const seeder = { account, http: clientOf(service, await addDevice(service, account)) };
    const folder = await createFolder(seeder, await createVault(seeder, "Bench"), "Passwords");
    const data = vaultData(service.state);
    for (let i = 0; i < ITEMS; i++) {
      const id = randomUUID();
      data.putItem({ id, folderId: folder.id, version: 1, ciphertext: await encryptJson(folder.key, id, benchLogin(i)), keyVersion: 1 });
    }

    let documents: DocumentsContext | undefined;
    const itemReads = countRangeReads(createRecordStore({ factory: new IDBFactory(), keyRange: IDBKeyRange }), "item:");
    const cacheStore = itemReads.store;
    const core = createCore({
      local: store(),
      session: store(),
      cacheStore,
      fetch: createTestFetch(),
      deviceName: "Corvanith desktop on Linux",
      platform: "desktop",
      documents: (context) => ((documents = context), new Map()),
    });
    const answer = async (message: Record<string, unknown>): Promise<unknown> => {
      const result = await core.handle(message);
      if (!result.ok) throw new Error(`${message.type}: ${result.error.status} ${result.error.code}`);
      return result.value;
    };
    // Signing in pulls the whole account: the cache is warm from here on.
    await answer({ type: "signIn", server: service.origin, email: account.email, password: PASSWORD });
    await answer({ type: "signInCode", code: account.code() });
    const listed = (await documents!.ensureOpen()).client.items().length;
    if (listed !== ITEMS) throw new Error(`the first session lists ${listed}`);

    const derivation: number[] = [];
    const total: number[] = [];
    const rest: number[] = [];
    // Processor time of the process as well: on a shared, loaded machine the wall clock also counts
    // the time other programs held the processor.
    const derivationCpu: number[] = [];
    const restCpu: number[] = [];
    const withSync: number[] = [];
    const reads: number[] = [];
    const cpuMs = (used: NodeJS.CpuUsage): number => (used.user + used.system) / 1000;
    for (let run = 0; run < RUNS; run++) {
      await core.lock();
      await pause(300);
      itemReads.reset();
      let start = performance.now();
      let cpu = process.cpuUsage();
      await deriveLoginKeys(PASSWORD, account.kdf);
      const kdfMs = performance.now() - start;
      const kdfCpu = cpuMs(process.cpuUsage(cpu));
      derivation.push(kdfMs);
      derivationCpu.push(kdfCpu);
      await pause(300);

      start = performance.now();
      cpu = process.cpuUsage();
      const status = (await answer({ type: "unlock", password: PASSWORD })) as { state: string };
      const items = (await documents!.ensureOpen()).client.items();
      const ms = performance.now() - start;
      restCpu.push(cpuMs(process.cpuUsage(cpu)) - kdfCpu);
      if (status.state !== "unlocked" || items.length !== ITEMS) throw new Error(`unlocked as ${status.state} with ${items.length} items`);
      total.push(ms);
      rest.push(ms - kdfMs);
      await answer({ type: "sync" });
      withSync.push(performance.now() - start - kdfMs);
      reads.push(itemReads.count);
    }
    // For comparison, in the same conditions: the vault client alone opening the warm cache and listing.
    const context = await documents!.ensureOpen();
    const clientAlone: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      await pause(300);
      const start = performance.now();
      const client = await createVaultClient({ http: context.http, store: cacheStore, vmk: context.keys.vmk, keyPair: context.keys.keyPair });
      if (client.items().length !== ITEMS) throw new Error("the client alone lists too few");
      clientAlone.push(performance.now() - start);
    }
    console.log(`key derivation (Argon2id, opslimit 3, 64 MiB), in place as in Node: median ${median(derivation).toFixed(0)} ms (runs: ${fmt(derivation)}), processor time median ${median(derivationCpu).toFixed(0)} ms`);
    console.log(`unlock to status "unlocked" with the list of ${ITEMS} ready: median ${median(total).toFixed(0)} ms (runs: ${fmt(total)})`);
    console.log(`the rest, the derivation apart: median ${median(rest).toFixed(0)} ms (runs: ${fmt(rest)}), processor time median ${median(restCpu).toFixed(0)} ms (runs: ${fmt(restCpu)}); target ≤ 500 ms`);
    console.log(`the rest, then the sync answered: median ${median(withSync).toFixed(0)} ms (runs: ${fmt(withSync)}); all item records read from the database ${fmt(reads)} times`);
    console.log(`of which the vault client alone (warm cache to list, measured apart): median ${median(clientAlone).toFixed(0)} ms (runs: ${fmt(clientAlone)})`);
  } finally {
    await service.close();
  }
}

await main();
