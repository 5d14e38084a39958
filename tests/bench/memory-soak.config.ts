// The memory soak of the real program: inside the desktop test session, not part of ./test. Run:
//   CORVANITH_SOAK_MINUTES=30 tests/desktop-session.sh --wm npx vitest run --config tests/bench/memory-soak.config.ts
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["tests/bench/memory-soak.e2e-bench.ts"],
    environment: "node",
    testTimeout: 4 * 3_600_000,
    hookTimeout: 600_000,
    pool: "forks",
    fileParallelism: false,
  },
});
