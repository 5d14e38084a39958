// After a lock no secret of the session may stay in the program's own process; what the web
// process still holds is reported. Markers never travel through the driver as themselves: each
// is handed to the page reversed and turned round there, so the only copies in the program's
// memory are the ones the program made.
import { randomBytes } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { addAccount, type AccountFixture } from "../service/standin/index";
import { scanProcess, summarise, type Hit, type Marker, type ProcessScan } from "./memory-scan";
import { ROOT, useProgram, waitFor } from "./program";
import { FAST_KDF } from "./sign-in";
import { chooseTrayEntry } from "./tray";

const program = useProgram();
const tag = randomBytes(6).toString("hex");
const MASTER = `Mpw-${tag}-quartz`;
const ITEM_PASSWORD = `Ipw-${tag}-€-harbour`; // outside Latin-1: the engine keeps it as UTF-16
const ITEM_NOTES = `Inote-${tag}-lantern`;
let account: AccountFixture;

const reversed = (text: string): string => [...text].reverse().join("");

/** Runs `core` calls in the main page with texts that are handed over reversed. */
async function inPage<T>(body: string, texts: Record<string, string>): Promise<T> {
  const flipped = Object.fromEntries(Object.entries(texts).map(([k, v]) => [k, reversed(v)]));
  return program.inWindow<T>(
    "main",
    `const [flipped, done] = arguments;
     const t = Object.fromEntries(Object.entries(flipped).map(([k, v]) => [k, [...v].reverse().join("")]));
     const core = globalThis.__corvanithCallCore;
     (async () => { ${body} })().then((v) => done(v === undefined ? null : v), (e) => done({ failed: String(e && (e.code || e)) }));`,
    flipped,
  );
}

function markers(): Marker[] {
  return [
    { label: "master password", value: MASTER },
    { label: "item password", value: ITEM_PASSWORD },
    { label: "item notes", value: ITEM_NOTES },
    { label: "vault key", value: account.vmk },
  ];
}

function scanAll(title: string): Hit[] {
  const started = Date.now();
  const scans: ProcessScan[] = program.processes().map((pid) => scanProcess(pid, markers()));
  const hits = scans.flatMap((scan) => scan.hits);
  const lines = summarise(hits);
  const read = scans.map((s) => `${s.process}[${s.pid}] ${(s.bytes / 2 ** 20).toFixed(0)} MiB${s.failed ? ` (not readable: ${s.failed})` : ""}`);
  reports.push(
    `${title} (${((Date.now() - started) / 1000).toFixed(1)} s)\n  read: ${read.join(", ")}\n` +
      (lines.length === 0 ? "  nothing found" : lines.map((l) => `  ${l}`).join("\n")),
  );
  keepReport();
  console.log(reports.at(-1));
  return hits;
}

const reports: string[] = [];

function scanName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

function keepReport(): void {
  const folder = join(ROOT, "tests/artifacts/e2e");
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "secrets-after-lock.txt"), reports.join("\n\n") + "\n");
}

async function state(): Promise<string> {
  const status = await program.callCore<{ state: string }>("status");
  if (!status.ok) throw new Error(`status failed: ${status.code}`);
  return status.value.state;
}

beforeAll(async () => {
  account = await addAccount(program.service, { email: "scan@example.org", password: MASTER, ...FAST_KDF });
  const signedIn = await inPage<{ state?: string; failed?: string }>(
    `await core("signIn", { server: ${JSON.stringify(program.service.origin)}, email: "scan@example.org", password: t.master });
     return core("signInCode", { code: ${JSON.stringify(account.code())} });`,
    { master: MASTER },
  );
  expect(signedIn).toMatchObject({ state: "unlocked" });
}, 60_000);

describe("secrets after lock", () => {
  it("opens items holding marker values while unlocked, and the scan finds them there", async () => {
    const opened = await inPage<{ failed?: string; titles?: string[] }>(
      `await core("folders", {});
       const ids = [];
       for (const n of [1, 2, 3]) ids.push(await core("itemSave", { title: "Marked " + n, username: "anna", password: t.pw, notes: t.notes, uri: "https://m" + n + ".example.org" }));
       const titles = [];
       for (const id of ids) { const item = await core("item", { id }); if (item.password === t.pw) titles.push(item.title); }
       return { titles };`,
      { pw: ITEM_PASSWORD, notes: ITEM_NOTES },
    );
    expect(opened).toEqual({ titles: ["Marked 1", "Marked 2", "Marked 3"] });
    // The scanner must see what an unlocked session holds, or its silence after the lock means nothing.
    const before = scanAll("while unlocked");
    expect(before.some((hit) => hit.label === "item password")).toBe(true);
  });

  it("leaves no marker in the program's own process after a lock from the tray", async () => {
    await chooseTrayEntry(program.pid, "Lock");
    await waitFor("the lock", async () => ((await state()) === "locked" ? true : undefined), 10_000);
    // Give the engine a moment to run its collector on what the lock let go.
    await new Promise((resolve) => setTimeout(resolve, 3_000));
    const after = scanAll("after lock (tray)");
    expect(summarise(after.filter((hit) => hit.pid === program.pid))).toEqual([]);
  });

  it("reports what a reload of the main page leaves behind", async () => {
    await program.inWindow("main", "location.reload(); arguments[0](null)");
    await waitFor("the reloaded core", async () =>
      (await program.inWindow<boolean>("main", "arguments[0](typeof globalThis.__corvanithCallCore === 'function')")) || undefined,
    );
    expect(await state()).toBe("locked");
    await new Promise((resolve) => setTimeout(resolve, 3_000));
    const after = scanAll("after lock and a reload of the main page");
    expect(summarise(after.filter((hit) => hit.pid === program.pid))).toEqual([]);
  });

  // Last: the driver's session does not outlive its page's process.
  it("leaves nothing anywhere once the web process is replaced after the lock", async () => {
    const webProcess = (): number[] => program.processes().filter((pid) => scanName(pid) === "WebKitWebProces");
    const [old] = webProcess();
    expect(old).toBeDefined();
    process.kill(old!, "SIGKILL");
    // The shell loads its pages again in a new web process.
    const fresh = await waitFor("a new web process", async () => webProcess().find((pid) => pid !== old), 20_000);
    await waitFor("the new process's memory", async () => (scanProcess(fresh, []).bytes > 0 ? true : undefined), 10_000);
    await new Promise((resolve) => setTimeout(resolve, 3_000));
    const after = scanAll("after lock and a new web process");
    expect(summarise(after)).toEqual([]);
  });
});
