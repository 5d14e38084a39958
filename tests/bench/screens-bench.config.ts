// Screen benchmarks: headless Chromium over the built pages, one file at a time. Not part of ./test.
// Run: npx vitest run --config tests/bench/screens-bench.config.ts
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/bench/*.screens-bench.ts"],
    environment: "node",
    testTimeout: 300_000,
    hookTimeout: 120_000,
    pool: "forks",
    fileParallelism: false,
  },
});
