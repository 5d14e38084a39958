#!/usr/bin/env node
// Checks that every native source includes only its own folder and the folders below it.
// Usage: check-floors.mjs <src folder> <floor>:<floor it links>,… …
// The floors and their links come from CMakeLists.txt, so the build and this check read one list.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative, sep } from "node:path";

const [source, ...specs] = process.argv.slice(2);
if (!source || specs.length === 0) {
  console.error("usage: check-floors.mjs <src folder> <floor>:<links> …");
  process.exit(2);
}

const links = new Map(specs.map((spec) => {
  const [floor, below = ""] = spec.split(":");
  return [floor, below.split(",").filter(Boolean)];
}));

// Everything a floor may see: itself and whatever its links reach.
function reachable(floor, seen = new Set()) {
  if (seen.has(floor)) return seen;
  seen.add(floor);
  for (const below of links.get(floor) ?? []) reachable(below, seen);
  return seen;
}

function* sourcesUnder(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) yield* sourcesUnder(path);
    else if (/\.(cpp|hpp|h)$/.test(entry.name)) yield path;
  }
}

const faults = [];
for (const path of sourcesUnder(source)) {
  const parts = relative(source, path).split(sep);
  if (parts.length === 1) continue;  // the entry point sits above every floor
  const floor = parts[0];
  if (!links.has(floor)) {
    faults.push(`${path}: folder ${floor} is not a floor`);
    continue;
  }
  const visible = reachable(floor);
  readFileSync(path, "utf8").split("\n").forEach((line, index) => {
    const match = /^\s*#\s*include\s*"([^"]+)"/.exec(line);
    if (!match) return;
    const target = match[1];
    const first = target.split("/")[0];
    const where = `${path}:${index + 1}`;
    if (target.startsWith(".")) faults.push(`${where}: relative include "${target}"`);
    else if (links.has(first) && !visible.has(first)) faults.push(`${where}: ${floor} includes upward or sideways "${target}"`);
  });
}

if (faults.length > 0) {
  console.error(faults.join("\n"));
  process.exit(1);
}
console.log(`floors clean: ${[...links.keys()].join(" ")}`);
