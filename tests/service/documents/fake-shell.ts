// The shell's document commands kept in memory: downloads in a Downloads folder, copies in their
// own "corvanith-doc-" folders, and an office program whose behaviour each test chooses.
import type { DocumentShell } from "../../../web/documents";

export type OfficeBehaviour = "missing" | "fails" | "unchanged" | ((bytes: Uint8Array) => Uint8Array);

interface ShellFile {
  bytes: Uint8Array;
  mtime: number;
  kind: "download" | "copy";
}

export class FakeShell {
  readonly files = new Map<string, ShellFile>();
  readonly calls: string[] = [];
  office: OfficeBehaviour = "missing";
  defaultFails: string | undefined;
  private clock = 1_700_000_000_000;
  private copiesMade = 0;

  private tick(): number {
    this.clock += 1000;
    return this.clock;
  }

  async save(name: string, bytes: Uint8Array, type: string): Promise<string> {
    this.calls.push(`save ${name} ${type}`);
    const path = `/home/kim/Downloads/${name}`;
    this.files.set(path, { bytes: bytes.slice(), mtime: this.tick(), kind: "download" });
    return path;
  }

  async open(name: string, bytes: Uint8Array, using: "plumewick" | "default"): Promise<{ app: string; changed: boolean; path: string }> {
    this.calls.push(`open ${name} ${using}`);
    // As the shell does: the office program is looked for before any copy is written.
    if (using === "plumewick" && this.office === "missing") throw new Error("no_plumewick");
    const path = `/run/user/1000/corvanith-doc-${++this.copiesMade}/${name}`;
    this.files.set(path, { bytes: bytes.slice(), mtime: this.tick(), kind: "copy" });
    if (using === "default") {
      if (this.defaultFails !== undefined) throw new Error(this.defaultFails);
      return { app: "default", changed: false, path };
    }
    const office = this.office;
    if (office === "missing") throw new Error("no_plumewick");
    if (office === "fails") throw new Error("editor_failed");
    if (office === "unchanged") return { app: "plumewick", changed: false, path };
    this.edit(path, office);
    return { app: "plumewick", changed: true, path };
  }

  /** What another program does to a file: new bytes and a later write time. */
  edit(path: string, change: (bytes: Uint8Array) => Uint8Array): void {
    const file = this.files.get(path);
    if (!file) throw new Error(`no file ${path}`);
    this.files.set(path, { ...file, bytes: change(file.bytes), mtime: this.tick() });
  }

  async read(path: string): Promise<Uint8Array> {
    this.calls.push(`read ${path}`);
    const file = this.files.get(path);
    if (!file) throw new Error("not_allowed");
    return file.bytes.slice();
  }

  async discard(path: string): Promise<null> {
    this.calls.push(`discard ${path}`);
    const file = this.files.get(path);
    if (!file) throw new Error("not_allowed");
    if (file.kind === "copy") this.files.delete(path);
    return null;
  }

  async stat(path: string): Promise<[number, number]> {
    const file = this.files.get(path);
    if (!file) throw new Error("not_allowed");
    return [file.bytes.length, file.mtime];
  }

  async plumewick(): Promise<boolean> {
    return this.office !== "missing";
  }

  text(path: string): string | undefined {
    const file = this.files.get(path);
    return file && new TextDecoder().decode(file.bytes);
  }
}

/** The six shell operations of the services record, bound to a fake shell. */
export function shellOperations(shell: FakeShell): DocumentShell {
  return {
    save: (...args) => shell.save(...args),
    open: (...args) => shell.open(...args),
    read: (path) => shell.read(path),
    discard: (path) => shell.discard(path),
    stat: (path) => shell.stat(path),
    plumewick: () => shell.plumewick(),
  };
}
