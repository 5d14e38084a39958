// The whole-program scenarios (tests/e2e/): the real program under WebKitWebDriver, one file at a
// time, started by tests/e2e/run.sh inside the desktop test session.
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/e2e/**/*.test.ts"],
    environment: "node",
    testTimeout: 60000,
    hookTimeout: 120000,
    pool: "forks",
    fileParallelism: false,
  },
});
