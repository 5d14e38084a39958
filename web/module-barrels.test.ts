import { describe, expect, it } from "vitest";
import { findImportProblems, readSourceFiles, REPOSITORY_ROOT } from "../tests/support/module-imports";

describe("imports between the pages' modules", () => {
  it("reach every module only through its index, and the pages never import tests", () => {
    const files = readSourceFiles(REPOSITORY_ROOT, ["web", "tests", "tools"]);
    expect(files.has("web/vault/index.ts")).toBe(true);
    expect(findImportProblems(files)).toEqual([]);
  });

  const barrels: [string, string][] = [
    ["web/vault/index.ts", 'export * from "./sync/outbox";'],
    ["web/vault/sync/outbox.ts", "export const queueChange = 1;"],
    ["web/ui/index.ts", 'export * from "./vault/ItemList";'],
    ["web/ui/vault/ItemList/index.tsx", "export const ItemList = 1;"],
    ["web/crypto/index.ts", "export const sodium = 1;"],
    ["web/crypto/kdf-worker.ts", "export const KDF_WORKER_URL = 1;"],
    ["tests/support/fixture.ts", "export const fixture = 1;"],
  ];
  const cases: { name: string; file: string; source: string; problem?: RegExp }[] = [
    { name: "a barrel import", file: "web/core/session.ts", source: 'import { queueChange } from "../vault";' },
    { name: "a barrel import by its index path", file: "web/core/session.ts", source: 'import { x } from "../vault/index";' },
    { name: "a file of the same module", file: "web/vault/client/vault-client.ts", source: 'import { queueChange } from "../sync/outbox";' },
    { name: "a component of the same module", file: "web/ui/vault/Screen/index.tsx", source: 'import { ItemList } from "../ItemList";' },
    { name: "a package", file: "web/core/session.ts", source: 'import { render } from "preact";' },
    { name: "the worker entry from a page entry", file: "web/main.tsx", source: 'import "./crypto/kdf-worker";' },
    { name: "a test double from a test", file: "web/vault/sync/outbox.test.ts", source: 'import { fixture } from "../../../tests/support/fixture";' },
    {
      name: "a deep import from another module",
      file: "web/core/session.ts",
      source: 'import { queueChange } from "../vault/sync/outbox";',
      problem: /inside web\/vault/,
    },
    {
      name: "a deep re-export",
      file: "web/documents/index.ts",
      source: 'export { queueChange } from "../vault/sync/outbox";',
      problem: /inside web\/vault/,
    },
    {
      name: "a deep dynamic import",
      file: "web/core/session.ts",
      source: 'const outbox = await import("../vault/sync/outbox");',
      problem: /inside web\/vault/,
    },
    {
      name: "a component folder from another module",
      file: "web/main.tsx",
      source: 'import { ItemList } from "./ui/vault/ItemList";',
      problem: /inside web\/ui/,
    },
    {
      name: "a deep import from a test outside the module",
      file: "tests/service/outbox.test.ts",
      source: 'import { queueChange } from "../../web/vault/sync/outbox";',
      problem: /inside web\/vault/,
    },
    {
      name: "test support from page code",
      file: "web/vault/sync/outbox.ts",
      source: 'import { fixture } from "../../../tests/support/fixture";',
      problem: /never import from tests/,
    },
  ];
  it.each(cases)("judge $name", ({ file, source, problem }) => {
    const found = findImportProblems(new Map([...barrels, [file, source]]));
    if (problem === undefined) expect(found).toEqual([]);
    else expect(found).toEqual([{ file, specifier: expect.any(String), reason: expect.stringMatching(problem) }]);
  });
});
