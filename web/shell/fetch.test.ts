import { describe, expect, it } from "vitest";

import { type BridgeMessage, type Envelope, Shell } from "./bridge";
import { createShellFetch } from "./fetch";

type BridgeAnswer = Envelope;
type Invoke = Extract<BridgeMessage, { op: "invoke" }>;

function fakeShell(script: (message: Invoke) => BridgeAnswer | Promise<BridgeAnswer>) {
  const seen: Invoke[] = [];
  const shell = new Shell(() => ({
    call: async (message) => {
      if (message.op !== "invoke") return { ok: false, error: "unexpected" };
      seen.push(message);
      return script(message);
    },
    listen: () => () => undefined,
  }));
  return { seen, fetch: createShellFetch(shell) };
}

function argsOf(message: Invoke): Record<string, unknown> {
  return "args" in message ? (JSON.parse(message.args) as Record<string, unknown>) : {};
}

const head = (status: number, headers: [string, string][] = []) => ({
  ok: true as const,
  value: { status, statusText: "", url: "https://sync.example/x", redirected: false, headers },
});

function standardShell(status: number, bytes = new Uint8Array([1, 2, 3])): (message: Invoke) => BridgeAnswer {
  return (message) => {
    switch (message.cmd) {
      case "http_fetch":
        return { ok: true, value: { rid: 7 } };
      case "http_fetch_send":
        return head(status, [["content-type", "application/octet-stream"]]);
      case "http_fetch_read_body":
        return { ok: true, bytes };
      default:
        return { ok: true, value: null };
    }
  };
}

describe("shell fetch", () => {
  it("passes address, method, headers and credentials, and answers a standard Response", async () => {
    const { seen, fetch } = fakeShell(standardShell(200));
    const response = await fetch("https://sync.example/api/me", {
      method: "post",
      headers: { authorization: "Bearer t", "content-type": "application/json" },
      credentials: "include",
      body: "{}",
    });
    expect(response).toBeInstanceOf(Response);
    expect(response.status).toBe(200);
    expect(response.url).toBe("https://sync.example/x");
    expect(response.headers.get("content-type")).toBe("application/octet-stream");
    expect(new Uint8Array(await response.arrayBuffer())).toEqual(new Uint8Array([1, 2, 3]));

    const opened = argsOf(seen[0]!);
    expect(opened.url).toBe("https://sync.example/api/me");
    expect(opened.method).toBe("POST");
    expect(opened.credentials).toBe("include");
    expect(opened.headers).toContainEqual(["authorization", "Bearer t"]);
    const send = seen[1]!;
    expect(send.cmd).toBe("http_fetch_send");
    expect("body" in send && new TextDecoder().decode(send.body)).toBe("{}");
    expect("headers" in send && send.headers["x-rid"]).toBe("7");
    expect(seen[2]!.cmd).toBe("http_fetch_read_body");
  });

  it("carries binary bodies unchanged both ways", async () => {
    const sent = new Uint8Array(1 << 16).map((_, i) => (i * 7) & 0xff);
    const { seen, fetch } = fakeShell(standardShell(200, sent));
    const response = await fetch("https://sync.example/upload", { method: "PUT", body: sent });
    expect(new Uint8Array(await response.arrayBuffer())).toEqual(sent);
    const send = seen[1]!;
    expect("body" in send && send.body).toEqual(sent);
  });

  it("sends a bodiless request with JSON arguments and defaults credentials to same-origin", async () => {
    const { seen, fetch } = fakeShell(standardShell(200));
    await fetch("http://127.0.0.1:8080/api/x");
    expect(argsOf(seen[0]!).credentials).toBe("same-origin");
    expect(argsOf(seen[1]!)).toEqual({ rid: 7 });
  });

  it.each([204, 205, 304])("gives a null body for %i and drops the native answer", async (status) => {
    const { seen, fetch } = fakeShell(standardShell(status));
    const response = await fetch("https://sync.example/gone", { method: "DELETE" });
    expect(response.status).toBe(status);
    expect(response.body).toBeNull();
    expect(seen.map((m) => m.cmd)).toEqual(["http_fetch", "http_fetch_send", "http_fetch_cancel_body"]);
  });

  it("rejects with TypeError when the shell refuses or the exchange fails (offline)", async () => {
    const refused = fakeShell(() => ({ ok: false, error: "url not allowed" }));
    await expect(refused.fetch("http://192.168.1.1/")).rejects.toBeInstanceOf(TypeError);

    const failed = fakeShell((message) =>
      message.cmd === "http_fetch" ? { ok: true, value: { rid: 1 } } : { ok: false, error: "Timeout was reached" },
    );
    await expect(failed.fetch("https://sync.example/")).rejects.toBeInstanceOf(TypeError);
  });

  it("cancels the native exchange when the signal aborts", async () => {
    let release: (answer: BridgeAnswer) => void = () => undefined;
    const { seen, fetch } = fakeShell((message) => {
      if (message.cmd === "http_fetch") return { ok: true, value: { rid: 3 } };
      if (message.cmd === "http_fetch_send") return new Promise<BridgeAnswer>((resolve) => (release = resolve));
      return { ok: true, value: null };
    });
    const controller = new AbortController();
    const pending = fetch("https://sync.example/slow", { signal: controller.signal });
    await new Promise((resolve) => setTimeout(resolve, 10));
    controller.abort();
    await expect(pending).rejects.toHaveProperty("name", "AbortError");
    expect(seen.some((m) => m.cmd === "http_fetch_cancel" && argsOf(m).rid === 3)).toBe(true);
    release({ ok: false, error: "cancelled" });
  });

  it("never starts when the signal is already aborted", async () => {
    const { seen, fetch } = fakeShell(standardShell(200));
    const controller = new AbortController();
    controller.abort();
    await expect(fetch("https://sync.example/", { signal: controller.signal })).rejects.toHaveProperty("name", "AbortError");
    expect(seen).toEqual([]);
  });
});
