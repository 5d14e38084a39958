// The program's web process (both windows' pages run in one): finding it, and waiting for the new
// one that a lock brings when the program replaces it (useProgram({ replaceWebProcessAtLock: true })).
import { readFileSync } from "node:fs";
import { alive } from "./processes";
import { waitFor, type Program } from "./program";

function commandName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

/** The program's web processes now (the kernel cuts "WebKitWebProcess" to 15 characters). */
export function webProcesses(program: Pick<Program, "processes">): number[] {
  return program.processes().filter((pid) => commandName(pid) === "WebKitWebProces");
}

/**
 * Waits until the web process `before` is gone and a new one runs, and answers the new one's id.
 * The pages then load again in it; give them a moment before looking at the windows.
 */
export async function waitForNewWebProcess(program: Pick<Program, "processes">, before: number, ms = 30_000): Promise<number> {
  return waitFor(
    "a new web process",
    async () => (alive(before) ? undefined : webProcesses(program).find((pid) => pid !== before)),
    ms,
  );
}
