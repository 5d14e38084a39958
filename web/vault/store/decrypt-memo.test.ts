import { describe, expect, it } from "vitest";
import { CryptoError } from "../../crypto";
import { createDecryptMemo } from "./decrypt-memo";

const key = {};
const failure = (): never => {
  throw new CryptoError("DECRYPT_FAILED", "does not open");
};

describe("decrypt memo, work done at once", () => {
  it("keeps a value per owner, slot and text and runs the work again only for a new text or owner", () => {
    const memo = createDecryptMemo();
    let runs = 0;
    const work = (value: string) => () => (runs++, { value });
    const first = memo.now(key, "I1", "t1", work("a"));
    expect(memo.now(key, "I1", "t1", work("b"))).toBe(first);
    expect(memo.known(key, "I1", "t1")).toEqual({ value: first });
    expect(runs).toBe(1);
    expect(memo.now(key, "I1", "t2", work("c"))).toEqual({ value: "c" });
    expect(memo.now({}, "I1", "t2", work("d"))).toEqual({ value: "d" });
    expect(runs).toBe(3);
  });

  it("keeps a text that does not decrypt as failed, but not any other failure", () => {
    const memo = createDecryptMemo();
    expect(() => memo.now(key, "I1", "t1", failure)).toThrow(CryptoError);
    expect(() => memo.now(key, "I1", "t1", () => "opened")).toThrow(CryptoError);

    expect(() =>
      memo.now(key, "I2", "t1", () => {
        throw new Error("library did not load");
      }),
    ).toThrow("library did not load");
    expect(memo.now(key, "I2", "t1", () => "opened")).toBe("opened");
  });

  it("shares outcomes with the waiting form both ways", async () => {
    const memo = createDecryptMemo();
    await memo.once(key, "I1", "t1", async () => "from once");
    expect(memo.now(key, "I1", "t1", () => "again")).toBe("from once");
    await expect(memo.once(key, "I2", "t1", async () => failure())).rejects.toThrow(CryptoError);
    expect(() => memo.now(key, "I2", "t1", () => "again")).toThrow(CryptoError);

    memo.now(key, "I3", "t1", () => "from now");
    await expect(memo.once(key, "I3", "t1", async () => "again")).resolves.toBe("from now");
    expect(() => memo.now(key, "I4", "t1", failure)).toThrow(CryptoError);
    await expect(memo.once(key, "I4", "t1", async () => "again")).rejects.toThrow(CryptoError);
  });
});
