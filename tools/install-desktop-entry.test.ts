// ./run's desktop entry: installed for the user with the icon at four sizes, naming the program by
// an Exec line that survives awkward characters in its path.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";

const script = join(import.meta.dirname, "install-desktop-entry.sh");
let home: string;

afterEach(() => rmSync(home, { recursive: true, force: true }));

function install(programName: string): { entry: string; data: string; program: string } {
  home = mkdtempSync(join(tmpdir(), "desktop-entry-"));
  const data = join(home, "data");
  const folder = join(home, "build dir");
  mkdirSync(folder);
  const program = join(folder, programName);
  writeFileSync(program, "#!/bin/sh\n", { mode: 0o755 });
  execFileSync(script, [program], { env: { ...process.env, XDG_DATA_HOME: data, HOME: home } });
  return { entry: readFileSync(join(data, "applications", "org.corvanith.desktop.desktop"), "utf8"), data, program };
}

/** The Exec value as a desktop environment reads it: key-file unescaping, then argument unquoting. */
function execArgument(entry: string): string {
  const value = /^Exec=(.*)$/m.exec(entry)?.[1] ?? "";
  const unescaped = value.replace(/\\(.)/g, (_m, c: string) => ({ s: " ", n: "\n", t: "\t", r: "\r" })[c] ?? c);
  expect(unescaped.startsWith('"') && unescaped.endsWith('"')).toBe(true);
  return unescaped.slice(1, -1).replace(/\\([\\"`$])/g, "$1").replace(/%%/g, "%");
}

describe("the desktop entry", () => {
  it("names the program, its icon and the window class", () => {
    const { entry, data, program } = install("corvanith");
    expect(entry).toContain("\nName=Corvanith\n");
    expect(entry).toContain("\nIcon=org.corvanith.desktop\n");
    expect(entry).toContain("\nStartupWMClass=org.corvanith.desktop\n");
    expect(entry).toContain("\nType=Application\n");
    expect(execArgument(entry)).toBe(program);
    for (const size of [16, 32, 48, 128]) {
      const icon = join(data, "icons", "hicolor", `${size}x${size}`, "apps", "org.corvanith.desktop.png");
      expect(statSync(icon).size).toBeGreaterThan(0);
      expect(readFileSync(icon).readUInt32BE(16)).toBe(size);
    }
  });

  it.each(['with "quotes"', "with $HOME and `ticks`", "with a \\ backslash", "100% sure"])(
    "keeps a program path %s intact",
    (name) => {
      const { entry, program } = install(name);
      expect(execArgument(entry)).toBe(program);
    },
  );
});
