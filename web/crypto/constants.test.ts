import { describe, expect, it } from "vitest";
import { ACCOUNT_SIGN_CONTEXT, SIGN_PURPOSE } from "./constants";

// Widths every client of the service relies on; a label of another width frames other bytes.
const WIDTHS: Record<keyof typeof SIGN_PURPOSE, number> = {
  deviceCertificate: 19,
  tokenRefresh: 18,
  auditBatch: 18,
  signInApproval: 18,
  clipMessage: 17,
  tenantPolicy: 19,
};

const asciiBytes = (text: string) => new TextEncoder().encode(text);

describe("fixed signing settings", () => {
  it.each(Object.entries(WIDTHS))("label %s is printable ASCII of its fixed width", (name, width) => {
    const label = SIGN_PURPOSE[name as keyof typeof SIGN_PURPOSE];
    expect(label).toMatch(/^[\x21-\x7e]+$/);
    expect(asciiBytes(label).length).toBe(width);
  });

  it("has six distinct labels, no more", () => {
    expect(Object.keys(SIGN_PURPOSE).sort()).toEqual(Object.keys(WIDTHS).sort());
    expect(new Set(Object.values(SIGN_PURPOSE)).size).toBe(6);
  });

  it("has an 8-byte ASCII account signing context", () => {
    expect(ACCOUNT_SIGN_CONTEXT).toMatch(/^[\x21-\x7e]+$/);
    expect(asciiBytes(ACCOUNT_SIGN_CONTEXT).length).toBe(8);
  });
});
