import { defineConfig } from "vitest/config";
import { writeTsTable } from "./tools/generate-commands.mjs";

// The pages' command table is generated from config/commands.json: the tests see the current list.
writeTsTable();

export default defineConfig({
  test: {
    include: ["web/**/*.test.ts", "web/**/*.test.tsx", "tests/service/**/*.test.ts", "tools/**/*.test.ts"],
    environment: "node",
    testTimeout: 20000,
    pool: "forks",
  },
  oxc: { jsx: { runtime: "automatic", importSource: "preact" } },
});
