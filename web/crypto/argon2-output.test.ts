// The 64-byte Argon2id output holds authKey and kek side by side. Whoever might still hold that
// buffer after the split (the queue that orders derivations lives as long as the page, past every
// lock) must find only zeros in it.
import { describe, expect, it, vi } from "vitest";
import { deriveFromPassword } from "./password-keys";
import vectors from "./testdata/vectors.json";

const outputs = vi.hoisted(() => [] as Uint8Array[]);

vi.mock("./argon2-task", async (importOriginal) => {
  const real = await importOriginal<typeof import("./argon2-task")>();
  return {
    runArgon2Task: async (task: import("./argon2-task").Argon2Task) => {
      const output = await real.runArgon2Task(task);
      outputs.push(output);
      return output;
    },
  };
});

describe("Argon2id output", () => {
  it("is wiped once split into authKey and wrapKey, which stay intact", async () => {
    const params = { alg: "argon2id13", opslimit: 1, memlimit: 8192, salt: vectors.argon2idMin.salt };
    const keys = await deriveFromPassword("correct horse", params, { allowWeak: true });
    expect(outputs).toHaveLength(1);
    expect(outputs[0]!.every((byte) => byte === 0)).toBe(true);
    expect(keys.authKey.some((byte) => byte !== 0)).toBe(true);
    expect(keys.wrapKey.some((byte) => byte !== 0)).toBe(true);
    const again = await deriveFromPassword("correct horse", params, { allowWeak: true });
    expect(again).toEqual(keys);
  });
});
