// The whole-program benchmark: the real program under WebKitWebDriver, inside the desktop test
// session. Not part of ./test. Run:
//   tests/desktop-session.sh --wm npx vitest run --config tests/bench/program-bench.config.ts
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/bench/program.e2e-bench.ts"],
    environment: "node",
    testTimeout: 3_600_000,
    hookTimeout: 600_000,
    pool: "forks",
    fileParallelism: false,
  },
});
