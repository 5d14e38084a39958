// Passwords handler figures of the client core with 10,000 logins, against the stand-in on loopback.
// Not a timed test; run:
//   npx esbuild tests/bench/core-passwords-bench.ts --bundle --platform=node --format=esm --packages=external \
//     --outfile=build/core-passwords-bench.mjs && node build/core-passwords-bench.mjs
// Figures (after the first build of the rows):
// - `browse` (target ≤ 50 ms) and `list` with an empty query (target ≤ 50 ms);
// - `list` for a typed query, one call per keystroke (target ≤ 16 ms).
import { randomUUID } from "node:crypto";
import { performance } from "node:perf_hooks";
import { encryptJson } from "../../web/crypto";
import { answerOf, coreAccount, coreRig, signInByCode } from "../service/core-harness";
import { deviceOf } from "../service/core-vault-seed";
import { startStandIn } from "../service/standin/server";
import { vaultData } from "../service/standin/vault-data";
import { createFolder, createVault } from "../service/vault-scenario";

const ITEMS = 10_000;
const RUNS = 15;
const TYPED = ["a", "ac", "acc", "account 4", "account 42", "site4", "user77", "user777@", "no such thing"];

function loginValue(i: number): unknown {
  return {
    v: 2,
    type: "login",
    title: `Account ${(i * 7919) % ITEMS} of ${["Anna", "Émile", "zoë", "Bob"][i % 4]}`,
    fields: { username: `user${i}@example.org`, password: `pw-${i}-${"x".repeat(20)}` },
    uris: [{ uri: `https://site${i % 500}.example.com/login`, match: "domain" }],
    updatedAt: "2026-01-02T00:00:00.000Z",
  };
}

const median = (values: number[]): number => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]!;
const worst = (values: number[]): number => Math.max(...values);
const fmt = (values: number[]): string => `median ${median(values).toFixed(2)} ms, worst ${worst(values).toFixed(2)} ms`;

async function timed(call: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await call();
  return performance.now() - start;
}

async function main(): Promise<void> {
  const service = await startStandIn();
  try {
    const account = await coreAccount(service, { email: "bench@example.org", password: "Bench's long master password" });
    const seeder = await deviceOf(service, account);
    const vault = await createVault(seeder, "Passwords");
    const lists = [await createFolder(seeder, vault, "Passwords"), await createFolder(seeder, vault, "Work")];
    const data = vaultData(service.state);
    for (let i = 0; i < ITEMS; i++) {
      const id = randomUUID();
      const folder = lists[i % 2]!;
      data.putItem({ id, folderId: folder.id, version: 1, ciphertext: await encryptJson(folder.key, id, loginValue(i)), keyVersion: 1 });
    }
    const { core } = coreRig();
    await signInByCode(core, service, account);
    await answerOf(core, { type: "sync" });

    const first = await timed(() => answerOf(core, { type: "browse" }));
    const listed = (await answerOf<{ items: unknown[] }>(core, { type: "list", query: "" })).items.length;
    if (listed !== ITEMS) throw new Error(`list("") answered ${listed} rows`);

    const browse: number[] = [];
    const all: number[] = [];
    for (let run = 0; run < RUNS; run++) {
      browse.push(await timed(() => answerOf(core, { type: "browse" })));
      all.push(await timed(() => answerOf(core, { type: "list", query: "" })));
    }
    const typed: number[] = [];
    for (let run = 0; run < 3; run++) {
      for (const query of TYPED) typed.push(await timed(() => answerOf(core, { type: "list", query })));
    }
    console.log(`typed, each: ${typed.map((t) => t.toFixed(1)).join(", ")}`);
    console.log(`logins: ${ITEMS}`);
    console.log(`browse, first build: ${first.toFixed(1)} ms`);
    console.log(`browse (target ≤ 50 ms): ${fmt(browse)}`);
    console.log(`list("") (target ≤ 50 ms): ${fmt(all)}`);
    console.log(`list for a typed query (target ≤ 16 ms): ${fmt(typed)} over ${typed.length} keystrokes`);
  } finally {
    await service.close();
  }
}

await main();
