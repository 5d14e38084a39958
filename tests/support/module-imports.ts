// Checks how the pages' modules import each other. Every folder directly under web/ that holds code
// is a module; code outside a module reaches it only through its index.ts, so a module's inside can
// move without breaking anyone. The pages' own code never imports from tests/.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join, posix } from "node:path";
import ts from "typescript";

/** Script files the checker reads, by path relative to the repository root (always "/"-separated). */
export type SourceFiles = ReadonlyMap<string, string>;

export interface ImportProblem {
  file: string;
  specifier: string;
  reason: string;
}

// The key-derivation worker is started from the bundle's shared chunk; the page entries import it for
// that side effect alone, so it is reached directly rather than through the crypto barrel.
const WORKER_ENTRIES = new Set(["web/crypto/kdf-worker.ts"]);

const CODE = /\.(ts|tsx|mts|js|mjs)$/;
const SUFFIXES = ["", ".ts", ".tsx", ".mts", ".js", ".mjs", "/index.ts", "/index.tsx"];

/** The module a path belongs to ("web/vault" for "web/vault/sync/outbox.ts"), or undefined. */
export function moduleOf(path: string): string | undefined {
  const parts = path.split("/");
  return parts[0] === "web" && parts.length > 2 ? `web/${parts[1]}` : undefined;
}

function isTestFile(path: string): boolean {
  return /\.test\.tsx?$/.test(path);
}

function resolveImport(files: SourceFiles, from: string, specifier: string): string | undefined {
  const base = posix.normalize(posix.join(posix.dirname(from), specifier));
  for (const suffix of SUFFIXES) {
    const candidate = base + suffix;
    if (files.has(candidate) && CODE.test(candidate)) return candidate;
  }
  return undefined;
}

function isBarrel(path: string, module: string): boolean {
  return path === `${module}/index.ts` || path === `${module}/index.tsx`;
}

export function findImportProblems(files: SourceFiles): ImportProblem[] {
  const problems: ImportProblem[] = [];
  for (const [file, source] of files) {
    const own = moduleOf(file);
    for (const { fileName: specifier } of ts.preProcessFile(source, true, true).importedFiles) {
      if (!specifier.startsWith(".")) continue;
      const target = resolveImport(files, file, specifier);
      if (target === undefined) continue;
      if (file.startsWith("web/") && !isTestFile(file) && target.startsWith("tests/")) {
        problems.push({ file, specifier, reason: "the pages never import from tests/" });
        continue;
      }
      const module = moduleOf(target);
      if (module === undefined || module === own || isBarrel(target, module) || WORKER_ENTRIES.has(target)) continue;
      problems.push({ file, specifier, reason: `reaches inside ${module}; import it through ${module}/index.ts` });
    }
  }
  return problems;
}

const SKIPPED_FOLDERS = new Set(["node_modules", "dist", ".git"]);

/** Reads every script under the given folders of the repository at `root`. */
export function readSourceFiles(root: string, folders: readonly string[]): Map<string, string> {
  const files = new Map<string, string>();
  const walk = (relative: string): void => {
    for (const name of readdirSync(join(root, relative))) {
      if (SKIPPED_FOLDERS.has(name)) continue;
      const path = `${relative}/${name}`;
      if (statSync(join(root, path)).isDirectory()) walk(path);
      else if (CODE.test(name) && !name.endsWith(".d.ts")) files.set(path, readFileSync(join(root, path), "utf8"));
    }
  };
  for (const folder of folders) if (existsSync(join(root, folder))) walk(folder);
  return files;
}

export const REPOSITORY_ROOT = join(import.meta.dirname, "..", "..");
