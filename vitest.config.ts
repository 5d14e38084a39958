import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["web/**/*.test.ts", "web/**/*.test.tsx", "tests/service/**/*.test.ts", "tools/**/*.test.ts"],
    environment: "node",
    testTimeout: 20000,
    pool: "forks",
  },
  oxc: { jsx: { runtime: "automatic", importSource: "preact" } },
});
