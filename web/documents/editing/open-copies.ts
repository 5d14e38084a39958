// The decrypted copies this run opened for editing, by path: which document each belongs to, its
// name, and its size and last-write time when opened. They outlive the documents view (and a lock),
// so the question whether to save an edited copy is asked again when the view is next shown. At
// sign-out every copy is wiped; at quit the unchanged ones are.
import type { DocumentShell } from "../services";

export interface OpenCopy {
  id: string;
  path: string;
  name: string;
  size: number;
  /** Last-write time in ms when the copy was handed to the program. */
  mtime: number;
  /** Known changed already (the office program reported it). */
  changed: boolean;
}

/** A tracked copy as the documents view is told about it. */
export interface PendingEdit {
  id: string;
  name: string;
  path: string;
  changed: boolean;
}

type Shell = Pick<DocumentShell, "discard" | "stat">;

export class OpenCopies {
  private readonly copies = new Map<string, OpenCopy>();

  track(copy: OpenCopy): void {
    this.copies.set(copy.path, { ...copy });
  }

  forget(path: string): void {
    this.copies.delete(path);
  }

  list(): OpenCopy[] {
    return [...this.copies.values()].map((c) => ({ ...c }));
  }

  /**
   * The copies of the given documents, each asked of the shell whether it changed since it was
   * opened. A copy the shell no longer knows (gone, or wiped elsewhere) is forgotten.
   */
  async pendingFor(shell: Shell, documentIds: ReadonlySet<string>): Promise<PendingEdit[]> {
    const out: PendingEdit[] = [];
    for (const copy of this.list()) {
      if (!documentIds.has(copy.id)) continue;
      const changed = await this.hasChanged(shell, copy);
      if (changed === undefined) {
        this.copies.delete(copy.path);
        continue;
      }
      out.push({ id: copy.id, name: copy.name, path: copy.path, changed });
    }
    return out;
  }

  /** Wipes every copy (sign-out); failures are ignored. */
  async discardAll(shell: Shell): Promise<void> {
    for (const copy of this.list()) {
      this.copies.delete(copy.path);
      await shell.discard(copy.path).catch(() => undefined);
    }
  }

  /** Wipes the copies that did not change (quit); an edited copy stays for the user to rescue. */
  async discardUnchanged(shell: Shell): Promise<void> {
    for (const copy of this.list()) {
      if ((await this.hasChanged(shell, copy)) !== false) continue;
      this.copies.delete(copy.path);
      await shell.discard(copy.path).catch(() => undefined);
    }
  }

  // Undefined when the shell cannot report on the copy any more.
  private async hasChanged(shell: Shell, copy: OpenCopy): Promise<boolean | undefined> {
    if (copy.changed) return true;
    try {
      const [size, mtime] = await shell.stat(copy.path);
      return size !== copy.size || mtime !== copy.mtime;
    } catch {
      return undefined;
    }
  }
}
