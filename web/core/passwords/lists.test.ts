import { describe, expect, it } from "vitest";
import type { OpenFolder, OpenVault } from "../../vault";
import { defaultLists, pickList } from "./lists";

const vault = (id: string, name: string, kind = "personal"): OpenVault => ({ id, name, kind, role: "owner", keyVersion: 1, key: new Uint8Array(32) });
const folder = (id: string, vaultId: string | null, name: string, more: Partial<OpenFolder> = {}): OpenFolder => ({
  id,
  vaultId,
  parentId: null,
  name,
  kind: "list",
  key: new Uint8Array(32),
  keyVersion: 1,
  access: "write",
  via: vaultId === null ? "share" : "vault",
  ...more,
});

function contextOf(vaults: OpenVault[], folders: OpenFolder[]) {
  return { client: { vaults, folders } } as unknown as Parameters<typeof defaultLists>[0];
}

describe("defaultLists", () => {
  it("puts the default list first even when it is shared, names empty lists, and leaves out what cannot take items", () => {
    const context = contextOf(
      [vault("v-team", "Team", "shared"), vault("v-pw", "Passwords", "shared"), vault("v-codes", "Codes")],
      [
        folder("team", "v-team", "Team"),
        folder("nameless", "v-codes", ""),
        folder("files", "v-codes", "Files", { kind: "folder" }),
        folder("read", null, "Read", { access: "read" }),
        folder("broken", "v-codes", "", { error: "unreadable" }),
        folder("codes", "v-codes", "Codes"),
        folder("home", "v-pw", "Passwords"),
        folder("sub", "v-pw", "Sub", { parentId: "home" }),
      ],
    );
    const entries = defaultLists(context);
    expect(entries.map((entry) => entry.id)).toEqual(["home", "nameless", "codes", "team", "sub"]);
    expect(entries[0]).toMatchObject({ isDefault: true, shared: true });
    expect(entries[1]).toMatchObject({ name: "Unnamed folder", own: "Unnamed folder", shared: false });
    expect(entries[2]).toMatchObject({ isCodes: true });
    expect(entries[4]).toMatchObject({ name: "Passwords \u203A Sub", own: "Sub", parentId: "home" });
  });
});

describe("pickList", () => {
  const context = contextOf([vault("v", "Passwords")], [folder("home", "v", "Passwords"), folder("other", "v", "Other")]);

  it.each([
    ["no id: the first entry", undefined, "home"],
    ["a listed id", "other", "other"],
  ])("answers %s", (_name, id, expected) => {
    expect(pickList(context, id).id).toBe(expected);
  });

  it.each([
    ["an id that is not a writable list", context, "nope", { status: 404, code: "not_found" }],
    ["no writable list at all", contextOf([], []), undefined, { status: 409, code: "no_folder" }],
  ])("refuses %s", (_name, ctx, id, error) => {
    expect(() => pickList(ctx, id)).toThrow(expect.objectContaining(error));
  });
});
