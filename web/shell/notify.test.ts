import { describe, expect, it } from "vitest";

import { type BridgeMessage, type Envelope, Shell, ShellError } from "./bridge";
import { createNotifier } from "./notify";

function shellAnswering(answer: Envelope, seen: BridgeMessage[] = []) {
  return new Shell(() => ({
    call: async (message) => {
      seen.push(message);
      return answer;
    },
    listen: () => () => undefined,
  }));
}

describe("notifications", () => {
  it("sends the title and body as the notify command's arguments", async () => {
    const seen: BridgeMessage[] = [];
    await createNotifier(shellAnswering({ ok: true, value: null }, seen))({ title: "Vault locked" });
    expect(seen).toEqual([{ op: "invoke", cmd: "notify", args: JSON.stringify({ title: "Vault locked", body: "" }) }]);
  });

  it("rejects with the shell's error text when the call is refused", async () => {
    const notify = createNotifier(shellAnswering({ ok: false, error: "window quick is not allowed to call notify" }));
    const failure = await notify({ title: "x", body: "y" }).catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ShellError);
    expect((failure as ShellError).message).toBe("window quick is not allowed to call notify");
  });
});
