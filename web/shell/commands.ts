// Typed wrappers for the shell's commands. The table of what each command takes, keyed exactly as
// the native dispatcher decodes it, is generated at build time from config/commands.json, the one
// list both halves are built from (tools/generate-commands.mjs); the wrappers and their types are
// derived from it.
import { type JsonValue, type Shell, shell as pageShell } from "./bridge";
import { commandTable as generatedTable } from "./generated/command-table";

/** How an argument travels, as config/commands.json names it. */
export interface ArgTypes {
  string: string;
  "string[]": string[];
  object: { [key: string]: JsonValue };
  /** A whole number from 0 up; the dispatcher refuses fractions, exponents and negatives. */
  u64: number;
  boolean: boolean;
  any: JsonValue;
}
export type ArgType = keyof ArgTypes;

interface JsonCommand {
  readonly args: { readonly [key: string]: ArgType };
  readonly answer: "json" | "bytes";
}
interface RawCommand {
  readonly headers: readonly string[];
  readonly answer: "json";
}

/** The commands in the order of the shared list. */
export const commandTable = generatedTable satisfies Record<string, JsonCommand | RawCommand>;

type Table = typeof commandTable;
export type CommandName = keyof Table;

/** What `open_document` answers, members in this order. */
export interface OpenResult {
  dir: string;
  path: string;
  app: "plumewick" | "default";
  changed: boolean;
}

/** What `stat_document` answers: size in bytes, last write in ms since 1970. */
export type DocumentStat = [size: number, modifiedMs: number];

/** What each command answers on success. */
export interface CommandResults {
  store_get: { [key: string]: JsonValue };
  store_set: null;
  store_remove: null;
  clip_copy: null;
  keystore_get: string | null;
  keystore_set: null;
  keystore_remove: null;
  type_into_previous: null;
  native_setup: number;
  native_answer: null;
  save_download: string;
  open_document: OpenResult;
  read_document: Uint8Array;
  stat_document: DocumentStat;
  discard_document: null;
  plumewick_available: boolean;
  replace_web_process: boolean;
  take_handover: JsonValue;
}

type ArgsOf<A> = { -readonly [K in keyof A]: A[K] extends ArgType ? ArgTypes[A[K]] : never };
type HeadersOf<H> = H extends readonly (infer Name extends string)[] ? Partial<Record<Name, string>> : never;

/** One wrapper per command: JSON arguments keyed as decoded, or a raw body with its headers. */
export type ShellCommands = {
  [N in CommandName]: Table[N] extends { headers: infer H }
    ? (body: Uint8Array, headers?: HeadersOf<H>) => Promise<CommandResults[N]>
    : Table[N] extends { args: infer A }
      ? keyof A extends never
        ? () => Promise<CommandResults[N]>
        : (args: ArgsOf<A>) => Promise<CommandResults[N]>
      : never;
};

// Only the declared keys travel; a key whose value is undefined is left out, so the dispatcher
// answers its own "missing" failure for it.
function pick(source: { [key: string]: unknown }, keys: readonly string[]): { [key: string]: JsonValue } {
  const out: { [key: string]: JsonValue } = {};
  for (const key of keys) {
    const value = source[key];
    if (value !== undefined) out[key] = value as JsonValue;
  }
  return out;
}

/** The wrappers over a shell (the page's own by default). */
export function shellCommands(shell: Shell = pageShell): ShellCommands {
  const wrappers: { [name: string]: unknown } = {};
  for (const [name, shape] of Object.entries(commandTable) as [CommandName, JsonCommand | RawCommand][]) {
    if ("headers" in shape) {
      wrappers[name] = (body: Uint8Array, headers: { [key: string]: string | undefined } = {}) =>
        shell.invokeRaw(name, body, pick(headers, shape.headers) as { [key: string]: string });
    } else {
      const keys = Object.keys(shape.args);
      wrappers[name] = (args: { [key: string]: unknown } = {}) => shell.invoke(name, pick(args, keys));
    }
  }
  return wrappers as ShellCommands;
}

/** The commands of the page this module runs in. */
export const commands: ShellCommands = shellCommands();
