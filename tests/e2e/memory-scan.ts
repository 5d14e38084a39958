// Looking for secrets in a process's memory: every readable mapping read through /proc/<pid>/mem and
// searched for each marker in UTF-8 and UTF-16LE (how the JavaScript engine keeps non-Latin-1 text).
import { closeSync, openSync, readFileSync, readSync } from "node:fs";

export interface Marker {
  label: string;
  /** The text as typed, or raw key bytes. */
  value: string | Uint8Array;
}

export interface Hit {
  pid: number;
  process: string;
  /** The mapping's file, or "[heap]", "[stack]", "" for an anonymous one. */
  map: string;
  label: string;
  encoding: "utf-8" | "utf-16le" | "latin-1" | "bytes";
  address: string;
}

interface Needle {
  label: string;
  encoding: Hit["encoding"];
  bytes: Buffer;
}

function needlesOf(markers: readonly Marker[]): Needle[] {
  return markers.flatMap((marker): Needle[] => {
    if (typeof marker.value !== "string") return [{ label: marker.label, encoding: "bytes", bytes: Buffer.from(marker.value) }];
    const needles: Needle[] = [
      { label: marker.label, encoding: "utf-8", bytes: Buffer.from(marker.value, "utf8") },
      { label: marker.label, encoding: "utf-16le", bytes: Buffer.from(marker.value, "utf16le") },
    ];
    // A text outside ASCII has a one-byte form of its own only when it fits Latin-1 (the engine's
    // narrow strings); for ASCII the UTF-8 needle already is that form.
    const latin1 = Buffer.from(marker.value, "latin1");
    if (!/^[\x00-\x7f]*$/.test(marker.value) && latin1.toString("latin1") === marker.value) {
      needles.push({ label: marker.label, encoding: "latin-1", bytes: latin1 });
    }
    return needles;
  });
}

interface Mapping {
  start: number;
  end: number;
  name: string;
}

/** The readable mappings that have any page in memory (smaps' Rss), device memory left out. */
function residentMappings(pid: number): Mapping[] {
  let text: string;
  try {
    text = readFileSync(`/proc/${pid}/smaps`, "utf8");
  } catch {
    return []; // gone meanwhile
  }
  const mappings: Mapping[] = [];
  let current: (Mapping & { readable: boolean }) | undefined;
  for (const line of text.split("\n")) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) (\S{4}) \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      const name = head[4]!;
      // The kernel's own pages (time data, the system-call page) and device memory are not the
      // process's data, and reading them can block or fail.
      const readable = head[3]![0] === "r" && !/^\[(vvar|vvar_vclock|vsyscall)\]$/.test(name) && !name.startsWith("/dev/");
      current = { start: parseInt(head[1]!, 16), end: parseInt(head[2]!, 16), name, readable };
      continue;
    }
    const rss = /^Rss:\s+([0-9]+) kB/.exec(line);
    if (rss && current?.readable && Number(rss[1]) > 0) mappings.push(current);
  }
  return mappings;
}

const PAGE = 4096;
const PRESENT = 1n << 63n;
const SWAPPED = 1n << 62n;

/** The address ranges of a mapping whose pages are in memory or swapped out; reading the others
 *  would only make the kernel hand out zero pages. */
function presentRuns(pagemap: number, mapping: Mapping): Array<[number, number]> {
  const pages = (mapping.end - mapping.start) / PAGE;
  const runs: Array<[number, number]> = [];
  const batch = 65536;
  const entries = Buffer.alloc(batch * 8);
  let runStart = -1;
  for (let first = 0; first < pages; first += batch) {
    const count = Math.min(batch, pages - first);
    let got: number;
    try {
      got = readSync(pagemap, entries, 0, count * 8, (mapping.start / PAGE + first) * 8);
    } catch {
      got = 0;
    }
    for (let i = 0; i < count; i++) {
      const entry = i * 8 < got ? entries.readBigUInt64LE(i * 8) : 0n;
      const address = mapping.start + (first + i) * PAGE;
      const present = (entry & (PRESENT | SWAPPED)) !== 0n;
      if (present && runStart < 0) runStart = address;
      if (!present && runStart >= 0) {
        runs.push([runStart, address]);
        runStart = -1;
      }
    }
  }
  if (runStart >= 0) runs.push([runStart, mapping.end]);
  return runs;
}

function processName(pid: number): string {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "?";
  }
}

const CHUNK = 8 * 1024 * 1024;

export interface ProcessScan {
  pid: number;
  process: string;
  /** Bytes read and searched. */
  bytes: number;
  /** Why the memory could not be opened at all. */
  failed?: string;
  hits: Hit[];
}

/** Every place in `pid`'s readable memory where a marker lies, in each of its encodings. Only pages
 *  that are in memory are read. */
export function scanProcess(pid: number, markers: readonly Marker[]): ProcessScan {
  const needles = needlesOf(markers);
  const longest = Math.max(1, ...needles.map((n) => n.bytes.length));
  const name = processName(pid);
  const scan: ProcessScan = { pid, process: name, bytes: 0, hits: [] };
  const hits = scan.hits;
  let fd: number;
  try {
    fd = openSync(`/proc/${pid}/mem`, "r");
  } catch (error) {
    return { ...scan, failed: String(error) };
  }
  let pagemap: number | undefined;
  try {
    pagemap = openSync(`/proc/${pid}/pagemap`, "r");
    const buffer = Buffer.alloc(CHUNK + longest);
    for (const mapping of residentMappings(pid)) {
      for (const [start, end] of presentRuns(pagemap, mapping)) {
        // Overlapping reads by one needle length so a marker across a chunk border is found once.
        for (let at = start; at < end; at += CHUNK) {
          const want = Math.min(CHUNK + longest, end - at);
          let got: number;
          try {
            got = readSync(fd, buffer, 0, want, at);
          } catch {
            break; // a mapping gone or changed meanwhile
          }
          scan.bytes += Math.min(got, CHUNK);
          const window = buffer.subarray(0, got);
          for (const needle of needles) {
            for (let i = window.indexOf(needle.bytes); i !== -1; i = window.indexOf(needle.bytes, i + 1)) {
              // A hit in the overlap belongs to the next chunk.
              if (i >= CHUNK && at + CHUNK < end) break;
              hits.push({ pid, process: name, map: mapping.name, label: needle.label, encoding: needle.encoding, address: (at + i).toString(16) });
            }
          }
          if (got < want) break;
        }
      }
    }
  } catch (error) {
    scan.failed = String(error);
  } finally {
    closeSync(fd);
    if (pagemap !== undefined) closeSync(pagemap);
  }
  return scan;
}

/** One line per (process, map, marker, encoding) with how often it was found. */
export function summarise(hits: readonly Hit[]): string[] {
  const counts = new Map<string, number>();
  for (const hit of hits) {
    const key = `${hit.process}[${hit.pid}] ${hit.map || "(anonymous)"}: ${hit.label} as ${hit.encoding}`;
    counts.set(key, (counts.get(key) ?? 0) + 1);
  }
  return [...counts].map(([key, n]) => `${key} ×${n}`).sort();
}
