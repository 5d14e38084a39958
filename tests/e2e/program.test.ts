// The real program driven through both windows against the stand-in.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { addAccount, type AccountFixture } from "../service/standin/index";
import { sodiumReady } from "../service/standin/sodium";
import { useProgram, waitFor } from "./program";
import { chooseTrayEntry } from "./tray";
import { webProcesses } from "./web-process";

const program = useProgram();
let account: AccountFixture;

// Minimum strength the client accepts, so a run does not spend its time in key derivations.
const KDF = { opslimit: 2, memlimit: 19_922_944 };

describe("the program under the driver", () => {
  it("signs in with the second step through core calls", async () => {
    account = await addAccount(program.service, { email: "anna@example.org", password: "correct horse battery", ...KDF });
    const first = await program.callCore("signIn", { server: program.service.origin, email: account.email, password: account.password });
    expect(first.ok).toBe(true);
    const signedIn = await program.callCore<{ state: string }>("signInCode", { code: account.code() });
    expect(signedIn).toMatchObject({ ok: true, value: { state: "unlocked" } });
  });

  it("derives keys in a worker started from the main page's own script", async () => {
    const password = "worker check";
    const salt = new Uint8Array(16).map((_, i) => i * 7);
    const derive = `const [password, salt, done] = arguments;
      const script = document.querySelector('script[type="module"][src]');
      const worker = new Worker(script.src, { type: "module" });
      worker.onerror = (event) => { event.preventDefault(); done({ error: event.message || "worker failed" }); };
      worker.onmessage = (event) => {
        worker.terminate();
        const reply = event.data;
        done(reply.ok ? { hex: Array.from(reply.output, (b) => b.toString(16).padStart(2, "0")).join("") } : { error: reply.message });
      };
      worker.postMessage({ kind: "derive", task: { password: new TextEncoder().encode(password), salt: new Uint8Array(salt),
        opslimit: 2, memlimit: 19922944, outputLength: 32 } });`;
    const got = await program.inWindow<{ hex?: string; error?: string }>("main", derive, password, Array.from(salt));
    const sodium = await sodiumReady();
    const want = sodium.crypto_pwhash(32, password, salt, 2, 19922944, sodium.crypto_pwhash_ALG_ARGON2ID13, "hex");
    expect(got).toEqual({ hex: want });
  });

  it("starts its web process without the script engine's optimizing tier or generational collector, unless the user chose", () => {
    const [web] = webProcesses(program);
    expect(web).toBeDefined();
    const environment = readFileSync(`/proc/${web}/environ`, "utf8").split("\0");
    for (const variable of ["JSC_useDFGJIT", "JSC_useGenerationalGC"]) {
      expect(environment).toContain(`${variable}=${process.env[variable] ?? "false"}`);
    }
  });

  it("locks and unlocks by password; a wrong password is refused", async () => {
    expect(await program.callCore("lock")).toMatchObject({ ok: true });
    expect(await program.callCore("status")).toMatchObject({ ok: true, value: { state: "locked" } });
    expect(await program.callCore("unlock", { password: "wrong" })).toMatchObject({ ok: false, code: "bad_password" });
    expect(await program.callCore("unlock", { password: account.password })).toMatchObject({ ok: true });
    expect(await program.callCore("status")).toMatchObject({ ok: true, value: { state: "unlocked" } });
  });

  it("answers the quick window while the main window is hidden, and refuses other types", async () => {
    await program.inWindow("main", "globalThis.__corvanith.call({ op: 'window', action: 'hide' }).then(() => arguments[0](null))");
    const ask = `const [msg, done] = arguments;
      const bridge = globalThis.__corvanith;
      const id = Math.floor(Math.random() * 1e9);
      const stop = bridge.listen("quick-answer", (event) => {
        if (event.payload && event.payload.id === id) { stop(); done(event.payload.r); }
      });
      bridge.call({ op: "emit", event: "quick-ask", payload: JSON.stringify({ id, msg }), target: "main" });`;
    expect(await program.inWindow("quick", ask, { type: "status" })).toMatchObject({ ok: true, value: { state: "unlocked" } });
    expect(await program.inWindow("quick", ask, { type: "signOut" })).toEqual({ ok: false, error: { status: 400, code: "bad_request" } });
    expect(await program.callCore("status")).toMatchObject({ ok: true, value: { state: "unlocked" } });
  });

  it("takes a picture of each shown window, and refuses a hidden one at once", async () => {
    const isPicture = (png: Buffer) => {
      expect(png.subarray(1, 4).toString("latin1")).toBe("PNG");
      // Width and height from the header: a real window, not an empty picture.
      expect(png.readUInt32BE(16)).toBeGreaterThan(100);
      expect(png.readUInt32BE(20)).toBeGreaterThan(100);
    };
    await expect(program.screenshot("quick")).rejects.toThrow(/quick window is hidden/);
    await program.inWindow("main", "globalThis.__corvanith.call({ op: 'window', action: 'show' }).then(() => arguments[0](null))");
    isPicture(await program.screenshot("main"));
    await chooseTrayEntry(program.pid, "Quick search");
    await waitFor("the quick window", async () => ((await program.inWindow<string>("quick", "arguments[0](document.visibilityState)")) === "visible" ? true : undefined), 10_000);
    isPicture(await program.screenshot("quick"));
  });

  it("saves a document and reads it back through the native commands", async () => {
    const roundTrip = `const done = arguments[0];
      const bridge = globalThis.__corvanith;
      const body = new TextEncoder().encode("kept as written ü");
      (async () => {
        const saved = await bridge.call({ op: "invoke", cmd: "save_download", body, headers: { "x-name": encodeURIComponent("e2e note ü.txt") } });
        if (!saved.ok) return done({ error: saved.error });
        const read = await bridge.call({ op: "invoke", cmd: "read_document", args: JSON.stringify({ path: saved.value }) });
        if (!read.ok) return done({ path: saved.value, error: read.error });
        done({ path: saved.value, text: new TextDecoder().decode(read.bytes) });
      })().catch((e) => done({ error: String(e) }));`;
    const result = await program.inWindow<{ path?: string; text?: string; error?: string }>("main", roundTrip);
    expect(result.error).toBeUndefined();
    expect(result.path).toMatch(/e2e note ü\.txt$/);
    expect(result.text).toBe("kept as written ü");
  });
});
