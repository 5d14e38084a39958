// What the program's shell keeps for the core on this computer, kept here in memory: the key-value
// store ("state.json") and the one key-store entry. Installed as the fake shell's commands for the
// real-core page.
import type { JsonValue } from "../../../web/shell";
import type { FakeShell } from "./fake-shell";

export interface DeviceState {
  store: Map<string, JsonValue>;
  keystore: { entry: string | null };
}

function keysOf(args: Record<string, JsonValue>): string[] {
  const keys = args.keys;
  return Array.isArray(keys) ? keys.map(String) : typeof keys === "string" ? [keys] : [];
}

export function deviceState(shell: FakeShell): DeviceState {
  const state: DeviceState = { store: new Map(), keystore: { entry: null } };
  shell
    .command("store_get", (args) => Object.fromEntries(keysOf(args).flatMap((key) => (state.store.has(key) ? [[key, structuredClone(state.store.get(key)!)]] : []))))
    .command("store_set", (args) => {
      const items = (args.items ?? {}) as Record<string, JsonValue>;
      for (const [key, value] of Object.entries(items)) state.store.set(key, structuredClone(value));
      return null;
    })
    .command("store_remove", (args) => {
      for (const key of keysOf(args)) state.store.delete(key);
      return null;
    })
    .command("keystore_get", () => state.keystore.entry)
    .command("keystore_set", (args) => {
      state.keystore.entry = String(args.value);
      return null;
    })
    .command("keystore_remove", () => {
      state.keystore.entry = null;
      return null;
    });
  return state;
}
