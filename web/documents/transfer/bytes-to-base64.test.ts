import { randomBytes } from "node:crypto";
import { expect, it } from "vitest";
import { bytesToBase64 } from "./bytes-to-base64";

it.each([0, 1, 2, 3, 4, 5, 49_151, 49_152, 49_153, 100_000])("encodes %i bytes exactly as standard padded base64", (length) => {
  const bytes = new Uint8Array(randomBytes(length));
  expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
});

it("uses + and / rather than the URL-safe letters", () => {
  expect(bytesToBase64(new Uint8Array([0xfb, 0xff, 0xbf]))).toBe("+/+/");
});
