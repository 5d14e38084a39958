// The stand-in as a command: fixture accounts, a port of its own, the canary scan at exit.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { raw } from "./raw";
import { parseArguments, parseFixture } from "./standin/cli";

const LAUNCHER = join(import.meta.dirname, "standin.mjs");

function start(args: string[]): Promise<{ child: ChildProcessWithoutNullStreams; origin: string; stderr: () => string }> {
  const child = spawn(process.execPath, [LAUNCHER, ...args]);
  let stderr = "";
  child.stderr.on("data", (d: Buffer) => (stderr += d.toString()));
  return new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d: Buffer) => {
      out += d.toString();
      const match = /listening (http:\/\/127\.0\.0\.1:[0-9]+)\n/.exec(out);
      if (match) resolve({ child, origin: match[1]!, stderr: () => stderr });
    });
    child.once("exit", (code) => reject(new Error(`stand-in exited with ${code}: ${stderr}`)));
  });
}

function stop(child: ChildProcessWithoutNullStreams): Promise<number | null> {
  return new Promise((resolve) => {
    child.once("exit", (code) => resolve(code));
    child.kill("SIGTERM");
  });
}

describe("stand-in command", () => {
  it("serves the fixture's accounts and reports a clean canary scan at exit", async () => {
    const dir = mkdtempSync(join(tmpdir(), "standin-"));
    const fixture = join(dir, "accounts.json");
    writeFileSync(fixture, JSON.stringify({ accounts: [{ email: "lee@example.org", password: "lee's long master password", totpSecret: "JBSWY3DPEHPK3PXP" }] }));
    const { child, origin } = await start(["--port", "0", "--fixture", fixture]);
    const known = await raw(origin, "POST", "/api/prelogin", { json: { email: "lee@example.org" } });
    expect((known.json as { kdf: { opslimit: number; memlimit: number } }).kdf).toMatchObject({ opslimit: 1, memlimit: 8192 });
    expect(await stop(child)).toBe(0);
  });

  it("exits 3 and names the secret when a plaintext secret reached it", async () => {
    const dir = mkdtempSync(join(tmpdir(), "standin-"));
    const fixture = join(dir, "accounts.json");
    writeFileSync(fixture, JSON.stringify({ accounts: [{ email: "max@example.org", password: "max's long master password" }] }));
    const { child, origin, stderr } = await start(["--fixture", fixture]);
    await raw(origin, "POST", "/api/prelogin", { json: { email: "max's long master password" } });
    expect(await stop(child)).toBe(3);
    expect(stderr()).toMatch(/canary max@example.org master password found in #1 POST \/api\/prelogin \(body\)/);
  });

  it("checks its arguments and fixture strictly", () => {
    expect(parseArguments(["--port", "8123"])).toEqual({ port: 8123 });
    for (const bad of [["--port"], ["--port", "99999"], ["--port", "-1"], ["--verbose"]]) expect(() => parseArguments(bad)).toThrow(/usage/);
    expect(() => parseFixture('{"accounts":[{"email":"a@b.c"}]}')).toThrow(/needs email and password/);
    expect(() => parseFixture('{"accounts":[{"email":"a@b.c","password":"p","admin":true}]}')).toThrow(/unknown field admin/);
    expect(() => parseFixture('{"accounts":[{"email":"a@b.c","password":5}]}')).toThrow(/must be a string/);
    expect(() => parseFixture('{"users":[]}')).toThrow(/accounts list/);
  });
});
