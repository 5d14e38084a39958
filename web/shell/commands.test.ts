import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, expectTypeOf, it } from "vitest";
import { type BridgeMessage, type Envelope, type JsonValue, type NativeBridge, Shell, ShellError } from "./bridge";
import { type ArgType, type CommandName, commandTable, type OpenResult, type ShellCommands, shellCommands } from "./commands";

interface ListedCommand {
  name: string;
  args?: { key: string; type: string }[];
  body?: "raw";
  headers?: string[];
  answer: "json" | "bytes";
}

const listed = (
  JSON.parse(readFileSync(fileURLToPath(new URL("../../config/commands.json", import.meta.url)), "utf8")) as {
    commands: ListedCommand[];
  }
).commands;

function recordingShell(answer: Envelope = { ok: true, value: null }) {
  const sent: BridgeMessage[] = [];
  const bridge: NativeBridge = {
    call: async (message) => {
      sent.push(message);
      return answer;
    },
    listen: () => () => {},
  };
  return { commands: shellCommands(new Shell(() => bridge)), sent };
}

const sample: Record<ArgType, JsonValue> = {
  string: "text",
  "string[]": ["a", "b"],
  object: { k: 1 },
  u64: 1500,
  boolean: true,
  any: { ok: false, error: "locked" },
};

type AnyWrapper = (...args: unknown[]) => Promise<unknown>;

describe("commandTable", () => {
  it("is the shared command list: names, argument keys and types in order, raw bodies, headers, answers", () => {
    expect(Object.keys(commandTable)).toEqual(listed.map((c) => c.name));
    expect(listed).toHaveLength(18);
    for (const command of listed) {
      const shape = commandTable[command.name as CommandName];
      if (command.body === "raw") {
        expect("headers" in shape && shape.headers, command.name).toEqual(command.headers);
      } else {
        expect("args" in shape && Object.entries(shape.args), command.name).toEqual(
          (command.args ?? []).map((a) => [a.key, a.type]),
        );
      }
      expect(shape.answer, command.name).toBe(command.answer);
    }
  });
});

describe("shellCommands", () => {
  it("sends every JSON command under its name with exactly its argument keys", async () => {
    for (const command of listed.filter((c) => c.body !== "raw")) {
      const { commands, sent } = recordingShell();
      const args = Object.fromEntries((command.args ?? []).map((a) => [a.key, sample[a.type as ArgType]]));
      await (commands[command.name as CommandName] as AnyWrapper)({ ...args, stray: "not sent" });
      expect(sent, command.name).toEqual([{ op: "invoke", cmd: command.name, args: JSON.stringify(args) }]);
    }
  });

  it("sends raw commands as bytes with only their headers", async () => {
    const body = new Uint8Array([0, 1, 255]);
    for (const command of listed.filter((c) => c.body === "raw")) {
      const { commands, sent } = recordingShell();
      const headers = Object.fromEntries((command.headers ?? []).map((h) => [h, "v"]));
      await (commands[command.name as CommandName] as AnyWrapper)(body, { ...headers, "x-other": "dropped" });
      expect(sent, command.name).toEqual([{ op: "invoke", cmd: command.name, body, headers }]);
    }
  });

  it("leaves out an argument given as undefined, so the dispatcher reports it missing", async () => {
    const { commands, sent } = recordingShell();
    await commands.native_answer({ id: undefined as unknown as number, answer: null });
    expect(sent).toEqual([{ op: "invoke", cmd: "native_answer", args: '{"answer":null}' }]);
  });

  it("answers the command's value, bytes, or its error string as a ShellError", async () => {
    const opened: OpenResult = { dir: "/run/d", path: "/run/d/a.txt", app: "default", changed: false };
    await expect(recordingShell({ ok: true, value: { ...opened } }).commands.open_document(new Uint8Array())).resolves.toEqual(
      opened,
    );
    const bytes = await recordingShell({ ok: true, bytes: new Uint8Array([7]) }).commands.read_document({ path: "/p" });
    expect(bytes).toBeInstanceOf(Uint8Array);
    const refused = await recordingShell({ ok: false, error: "not_allowed" })
      .commands.stat_document({ path: "/p" })
      .catch((e: unknown) => e);
    expect(refused).toBeInstanceOf(ShellError);
    expect((refused as ShellError).message).toBe("not_allowed");
  });

  it("types each wrapper from the table", () => {
    expectTypeOf<Parameters<ShellCommands["clip_copy"]>>().toEqualTypeOf<[args: { value: string; clearAfterMs: number }]>();
    expectTypeOf<Parameters<ShellCommands["store_get"]>[0]>().toEqualTypeOf<{ keys: string[] }>();
    expectTypeOf<Parameters<ShellCommands["keystore_get"]>>().toEqualTypeOf<[]>();
    expectTypeOf<Parameters<ShellCommands["open_document"]>[1]>().toEqualTypeOf<
      Partial<Record<"x-name" | "x-with", string>> | undefined
    >();
    expectTypeOf<ReturnType<ShellCommands["read_document"]>>().toEqualTypeOf<Promise<Uint8Array>>();
    expectTypeOf<ReturnType<ShellCommands["native_setup"]>>().toEqualTypeOf<Promise<number>>();
  });
});
