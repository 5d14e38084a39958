// The screen tests (tests/screens/): each file drives headless Chromium, so they run one file at a
// time and apart from the other page tests, which they would otherwise starve of CPU.
import { defineConfig } from "vitest/config";
import { writeTsTable } from "./tools/generate-commands.mjs";

// The pages' command table is generated from config/commands.json: the tests see the current list.
writeTsTable();

export default defineConfig({
  test: {
    include: ["tests/screens/**/*.test.ts"],
    environment: "node",
    testTimeout: 30000,
    hookTimeout: 90000,
    pool: "forks",
    fileParallelism: false,
  },
});
