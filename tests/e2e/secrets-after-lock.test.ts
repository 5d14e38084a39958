// After a lock no secret of the session may stay in any process of the program: the program
// replaces its web process at lock (as a release build always does), and the scan of every process
// finds neither the master password nor the vault key; whatever else remains is reported. Markers
// never travel through the driver as themselves: each is handed to the page reversed and turned
// round there, so the only copies in the program's memory are the ones the program made.
// The driver's session ends with the replaced process: the steps after the lock go through the X
// server (tray, keys, clipboard, pictures).
import { randomBytes } from "node:crypto";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { beforeAll, describe, expect, it } from "vitest";
import { addAccount, type AccountFixture } from "../service/standin/index";
import { scanProcess, summarise, type Hit, type Marker, type ProcessScan } from "./memory-scan";
import { ROOT, useProgram, waitFor } from "./program";
import { FAST_KDF } from "./sign-in";
import { chooseTrayEntry } from "./tray";
import { copyFromQuick, keepPicture, placeOf, shownWindow, unlockByTyping } from "./after-replacement";
import { waitForNewWebProcess, webProcesses } from "./web-process";

const program = useProgram({ replaceWebProcessAtLock: true });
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
    for (const label of ["item password", "vault key"]) expect(before.some((hit) => hit.label === label)).toBe(true);
  });

  it("replaces the web process at the tray's Lock: no master password, no vault key in any process", async () => {
    const [old] = webProcesses(program);
    expect(old).toBeDefined();
    const main = await shownWindow(program, "Corvanith");
    expect(main).toBeDefined();
    const place = await placeOf(program, main!);
    await chooseTrayEntry(program.pid, "Lock");
    // The page waits until nothing is under way, then the shell ends the process; both pages load again.
    const fresh = await waitForNewWebProcess(program, old!);
    await waitFor("the new process's memory", async () => (scanProcess(fresh, []).bytes > 0 ? true : undefined), 10_000);
    // Give the new pages a moment to load and draw.
    await new Promise((resolve) => setTimeout(resolve, 3_000));
    const after = scanAll("after the tray's Lock (web process replaced)");
    expect(after.filter((hit) => hit.label === "master password" || hit.label === "vault key")).toEqual([]);
    expect(summarise(after.filter((hit) => hit.pid === program.pid))).toEqual([]);
    // The window stayed where it was, shown; the quick window stayed hidden.
    expect(await shownWindow(program, "Corvanith")).toBe(main);
    expect(await placeOf(program, main!)).toBe(place);
    expect(await shownWindow(program, "Corvanith quick search")).toBeUndefined();
    await keepPicture(program, "unlock-after-lock", "light");
  });

  it("unlocks by the master password in the new page, and the quick window works after", async () => {
    await unlockByTyping(program, MASTER);
    await new Promise((resolve) => setTimeout(resolve, 2_000));
    await keepPicture(program, "unlocked-after-replacement", "light");
    await copyFromQuick(program, "Marked 2", ITEM_PASSWORD);
    // Nothing of the second session stays either once it is locked again from the tray.
    const [old] = webProcesses(program);
    await chooseTrayEntry(program.pid, "Lock");
    await waitForNewWebProcess(program, old!);
    await new Promise((resolve) => setTimeout(resolve, 3_000));
    const after = scanAll("after unlocking by typing, the quick window's copy, and the tray's Lock again");
    expect(after.filter((hit) => hit.label === "master password" || hit.label === "vault key")).toEqual([]);
  });
});
