import { describe, expect, it } from "vitest";
import { newDeviceKeys, verifyFramed, SIGN_PURPOSE, encodeBase64Url } from "../../crypto";
import { auditEvent, auditFieldName, sendAuditEvents } from "./audit";

describe("auditFieldName", () => {
  it.each([
    ["password", "password"],
    ["custom:3", "custom_3"],
    ["custom:12", "custom_12"],
    ["a.b-c_d", "a.b-c_d"],
    ["two words/ü", "two_words__"],
    ["x".repeat(70), "x".repeat(64)],
    ["😀".repeat(65), "_".repeat(64)],
    ["", ""],
  ])("%j is reported as %j", (field, reported) => {
    expect(auditFieldName(field)).toBe(reported);
  });
});

describe("sendAuditEvents", () => {
  it("sends nothing for an empty list", async () => {
    const posts: unknown[] = [];
    const keys = await newDeviceKeys();
    const http = { post: async (...args: unknown[]) => posts.push(args) };
    expect(await sendAuditEvents(http, { self: { deviceId: "d1", device: keys }, events: [] })).toBe(0);
    expect(posts).toEqual([]);
  });

  it("signs exactly the text it sends", async () => {
    const keys = await newDeviceKeys();
    const sent: { path: string; body: { deviceId: string; events: string; signature: string } }[] = [];
    const http = {
      post: async (path: string, body?: unknown) => {
        sent.push({ path, body: body as (typeof sent)[number]["body"] });
        return { accepted: 1 };
      },
    };
    const event = auditEvent("item.copy", "item-1", "custom:0", Date.UTC(2026, 0, 2, 3, 4, 5, 6));
    expect(event).toEqual({ action: "item.copy", itemId: "item-1", field: "custom_0", at: "2026-01-02T03:04:05.006Z" });
    expect(await sendAuditEvents(http, { self: { deviceId: "d1", device: keys }, events: [event] })).toBe(1);
    const { path, body } = sent[0]!;
    expect(path).toBe("/api/audit/events");
    expect(JSON.parse(body.events)).toEqual([event]);
    const publicKey = encodeBase64Url(keys.signKeyPair.publicKey);
    await verifyFramed(publicKey, body.signature, SIGN_PURPOSE.auditBatch, "d1", body.events);
    await expect(verifyFramed(publicKey, body.signature, SIGN_PURPOSE.tokenRefresh, "d1", body.events)).rejects.toMatchObject({
      code: "BAD_SIGNATURE",
    });
  });
});
