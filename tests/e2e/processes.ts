// The program's processes as /proc shows them: the program itself and everything it started (the
// web and network processes, their sandbox helpers), for memory figures and for finding its bus name.
import { readdirSync, readFileSync } from "node:fs";

function parentOf(pid: number): number | undefined {
  try {
    // The command name may hold spaces and parentheses: the fields after the last ")" are fixed.
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
  } catch {
    return undefined; // gone meanwhile
  }
}

/** Whether the process still exists. */
export function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

function allPids(): number[] {
  return readdirSync("/proc").filter((name) => /^[0-9]+$/.test(name)).map(Number);
}

/** `root` and every process below it. */
export function processTree(root: number): number[] {
  const children = new Map<number, number[]>();
  for (const pid of allPids()) {
    const parent = parentOf(pid);
    if (parent !== undefined) children.set(parent, [...(children.get(parent) ?? []), pid]);
  }
  const tree: number[] = [];
  const queue = [root];
  while (queue.length > 0) {
    const pid = queue.shift()!;
    tree.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return tree;
}

function rollupBytes(pid: number, fields: string[]): number {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    return fields.reduce((sum, field) => {
      const kib = new RegExp(`^${field}:\\s+([0-9]+) kB`, "m").exec(rollup);
      return sum + (kib ? Number(kib[1]) * 1024 : 0);
    }, 0);
  } catch {
    return 0;
  }
}

/** Proportional set size in bytes (shared pages split between their users), 0 for a process gone. */
export function pssBytes(pid: number): number {
  return rollupBytes(pid, ["Pss"]);
}

/**
 * The proportional size split into anonymous memory (heaps, what a leak grows) and file-backed pages
 * (library code paged in on first use, which grows as new paths run without anything being kept).
 */
export function pssSplitBytes(pid: number): { anon: number; file: number } {
  return { anon: rollupBytes(pid, ["Pss_Anon"]), file: rollupBytes(pid, ["Pss_File", "Pss_Shmem"]) };
}

/**
 * The pages only this process uses, in bytes. Unlike the proportional size it does not move when
 * other programs start or end using the same libraries, so it shows growth on a shared machine.
 */
export function privateBytes(pid: number): number {
  return rollupBytes(pid, ["Private_Clean", "Private_Dirty"]);
}
