import { describe, expect, it } from "vitest";
import { normaliseItem } from "../items";
import { expiryOf } from "./expiry";

const item = (type: string, fields: Record<string, string | undefined>) => normaliseItem({ v: 2, type, title: "x", fields });

describe("expiryOf", () => {
  it.each([
    { type: "card", fields: { expiry: "2/27" }, expect: { label: "Expiry (MM/YY)", on: "2027-02-28" } },
    { type: "card", fields: { expiry: "02/2028" }, expect: { label: "Expiry (MM/YY)", on: "2028-02-29" } },
    { type: "card", fields: { expiry: " 12 / 30 " }, expect: { label: "Expiry (MM/YY)", on: "2030-12-31" } },
    { type: "card", fields: { expiry: "4/2100" }, expect: { label: "Expiry (MM/YY)", on: "2100-04-30" } },
    { type: "card", fields: { expiry: "2/2100" }, expect: { label: "Expiry (MM/YY)", on: "2100-02-28" } },
    { type: "card", fields: { expiry: "13/27" }, expect: null },
    { type: "card", fields: { expiry: "0/27" }, expect: null },
    { type: "card", fields: { expiry: "2/027" }, expect: null },
    { type: "card", fields: { expiry: "" }, expect: null },
    { type: "identity", fields: { expires: "2031-05-01" }, expect: { label: "Expires", on: "2031-05-01" } },
    { type: "identity", fields: { expires: "2031-5-1" }, expect: null },
    { type: "identity", fields: { expires: "１２３４-05-01" }, expect: null },
    { type: "note", fields: { expires: "2031-05-01" }, expect: null },
    { type: "bank", fields: { expiry: "2/27" }, expect: null },
    { type: "unknown-kind", fields: { expires: "2031-05-01" }, expect: null },
  ])("$type with $fields", ({ type, fields, expect: expected }) => {
    expect(expiryOf(item(type, fields))).toEqual(expected);
  });

  it("the first matching field of the template wins", () => {
    const certificate = item("certificate", { expires: "2030-01-31" });
    expect(expiryOf(certificate)?.on).toBe("2030-01-31");
  });
});
