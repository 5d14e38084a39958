import { describe, expect, it } from "vitest";

import { CommandFailure, type BridgeMessage } from "./native-call";
import { createNotifier } from "./notify";

describe("notifications", () => {
  it("sends the title and body as the notify command's arguments", async () => {
    const seen: BridgeMessage[] = [];
    const notify = createNotifier(async (message) => {
      seen.push(message);
      return { ok: true, value: null };
    });
    await notify({ title: "Vault locked" });
    expect(seen).toEqual([{ op: "invoke", cmd: "notify", args: JSON.stringify({ title: "Vault locked", body: "" }) }]);
  });

  it("rejects with the shell's error text when the call is refused", async () => {
    const notify = createNotifier(async () => ({ ok: false, error: "window quick is not allowed to call notify" }));
    const failure = await notify({ title: "x", body: "y" }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(CommandFailure);
    expect((failure as CommandFailure).reason).toBe("window quick is not allowed to call notify");
  });
});
