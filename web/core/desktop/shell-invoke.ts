// The shell's command call as the adapter uses it: JSON arguments, or a raw body with headers.
import { type JsonValue, type Shell } from "../../shell";

export interface InvokeOptions {
  headers?: Record<string, string>;
}

export type ShellInvoke = (
  command: string,
  args: Record<string, unknown> | Uint8Array,
  options?: InvokeOptions,
) => Promise<unknown>;

/** The command call over a page shell. */
export function shellInvoke(shell: Shell): ShellInvoke {
  return (command, args, options = {}) =>
    args instanceof Uint8Array
      ? shell.invokeRaw(command, args, options.headers ?? {})
      : shell.invoke(command, args as Record<string, JsonValue>);
}
