import { describe, expect, it } from "vitest";
import { qrPixels } from "../../../tests/support/qr-pixels";
import { decodeQr } from "./decode-qr";
import { fitWithin } from "./picture-size";

const link = "otpauth://totp/Example:me@example.com?secret=JBSWY3DPEHPK3PXP&issuer=Example";

describe("decodeQr", () => {
  it.each([
    ["dark on light", false],
    ["light on dark", true],
  ])("reads a code drawn %s, text unchanged", (_, inverted) => {
    const picture = qrPixels(link, { inverted });
    expect(decodeQr(picture.pixels, picture.width, picture.height)).toBe(link);
  });

  it("answers null for a picture without a code", () => {
    const blank = new Uint8ClampedArray(200 * 200 * 4).fill(255);
    expect(decodeQr(blank, 200, 200)).toBeNull();
  });
});

describe("picture size", () => {
  it.each([
    [4000, 3000, 1600, 1200],
    [3000, 4000, 1200, 1600],
    [800, 600, 800, 600],
    [1600, 1600, 1600, 1600],
    [3333, 1001, 1600, 481],
  ])("%i×%i is drawn at %i×%i", (width, height, w, h) => {
    expect(fitWithin(width, height)).toEqual({ width: w, height: h });
  });
});
