// The six document operations of the documents context, bound to the shell's document commands.
// Bodies travel raw; the name goes in the "x-name" header, percent-encoded as a URI component.
import type { DocumentShell, OpenedCopy, OpenUsing } from "../../documents";
import type { ShellInvoke } from "./shell-invoke";

function asBytes(value: unknown): Uint8Array {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  throw new Error("the document answer is not bytes");
}

export function documentShell(invoke: ShellInvoke): DocumentShell {
  return {
    async save(name: string, bytes: Uint8Array) {
      return String(await invoke("save_download", bytes, { headers: { "x-name": encodeURIComponent(name) } }));
    },
    async open(name: string, bytes: Uint8Array, using: OpenUsing) {
      const headers = { "x-name": encodeURIComponent(name), "x-with": using };
      return (await invoke("open_document", bytes, { headers })) as OpenedCopy;
    },
    async read(path: string) {
      return asBytes(await invoke("read_document", { path }));
    },
    async discard(path: string) {
      return invoke("discard_document", { path });
    },
    async stat(path: string) {
      const [size, modified] = (await invoke("stat_document", { path })) as [number, number];
      return [size, modified] as const;
    },
    async plumewick() {
      return (await invoke("plumewick_available", {})) === true;
    },
  };
}
