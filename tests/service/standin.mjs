// Starts the stand-in sync service as a command: bundles its TypeScript with esbuild into the
// build cache (packages stay external, resolved from node_modules) and runs it.
import { build } from "esbuild";
import { mkdirSync, rmSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const root = join(dirname(fileURLToPath(import.meta.url)), "..", "..");
const outdir = join(root, "node_modules", ".cache", "corvanith-standin");
mkdirSync(outdir, { recursive: true });
const outfile = join(outdir, `cli-${process.pid}.mjs`);
await build({
  entryPoints: [join(root, "tests", "service", "standin", "cli.ts")],
  outfile,
  bundle: true,
  platform: "node",
  format: "esm",
  packages: "external",
  logLevel: "error",
});
try {
  await import(pathToFileURL(outfile).href);
} finally {
  // Loaded once imported: the bundle is not needed on disk any more.
  rmSync(outfile, { force: true });
}
