// Choosing an entry of the program's tray menu the way a tray host does: over the session bus, with
// the menu's own dbusmenu interface (GetLayout to find the entry, Event "clicked" to choose it).
import { execFile } from "node:child_process";
import { promisify } from "node:util";

const run = promisify(execFile);

async function gdbus(...args: string[]): Promise<string> {
  return (await run("gdbus", args, { timeout: 10_000 })).stdout;
}

async function busNamesOf(pid: number): Promise<string[]> {
  const listed = await gdbus("call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
    "--method", "org.freedesktop.DBus.ListNames");
  const names = [...listed.matchAll(/'(:[0-9.]+)'/g)].map((m) => m[1]!);
  const owned: string[] = [];
  for (const name of names) {
    const answer = await gdbus("call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
      "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", name).catch(() => "");
    if (/\(uint32 ([0-9]+),\)/.exec(answer)?.[1] === String(pid)) owned.push(name);
  }
  return owned;
}

/** Bus name and object path of the menu the program exports. */
async function findMenu(pid: number): Promise<{ name: string; path: string } | undefined> {
  for (const name of await busNamesOf(pid)) {
    const tree = await gdbus("introspect", "--session", "--dest", name, "--object-path", "/", "--recurse").catch(() => "");
    let node = "";
    for (const line of tree.split("\n")) {
      const opened = /^\s*node (\/\S*) \{/.exec(line);
      if (opened) node = opened[1]!;
      if (/interface com\.canonical\.dbusmenu \{/.test(line)) return { name, path: node };
    }
  }
  return undefined;
}

/** The labels of the top-level entries and their ids. */
export async function trayEntries(pid: number): Promise<Map<string, number>> {
  const menu = await findMenu(pid);
  if (!menu) throw new Error("the program exports no tray menu");
  const layout = await gdbus("call", "--session", "--dest", menu.name, "--object-path", menu.path,
    "--method", "com.canonical.dbusmenu.GetLayout", "0", "1", "[]");
  return new Map([...layout.matchAll(/<\(([0-9]+), \{[^}]*'label': <'([^']*)'>/g)].map((m) => [m[2]!, Number(m[1])]));
}

/** Chooses the entry with this label, as a click in the tray would. */
export async function chooseTrayEntry(pid: number, label: string): Promise<void> {
  const menu = await findMenu(pid);
  if (!menu) throw new Error("the program exports no tray menu");
  const id = (await trayEntries(pid)).get(label);
  if (id === undefined) throw new Error(`no tray entry "${label}"`);
  await gdbus("call", "--session", "--dest", menu.name, "--object-path", menu.path,
    "--method", "com.canonical.dbusmenu.Event", String(id), "clicked", "<0>", "0");
}
