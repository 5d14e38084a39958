// Delta sync, vaults, folders, items with versions and sealed preferences, all with the bearer token.
import { optional, parseBody, uuid, versioned, wholeNumber, type Check } from "../body";
import { fail } from "../errors";
import { done, ok, type RouteModule } from "../route";
import { vaultData } from "../vault-data";

const MAX_ITEM_BODY = 1024 * 1024;
const MAX_PREFS_BODY = 256 * 1024;

const exactly =
  (wanted: string): Check<string> =>
  (value, name) => {
    if (value !== wanted) fail(400, "bad_request", { field: name, why: `must be ${wanted}` });
    return wanted;
  };

const sealedText = (maxLength: number): Check<string> => (value, name) => {
  if (typeof value === "string" && value.length > maxLength) fail(400, "bad_request", { field: name, why: "too long" });
  return versioned(2)(value, name);
};

export const vaultDataRoutes: RouteModule = (state) => {
  const data = vaultData(state);
  return [
    {
      method: "GET",
      pattern: "/api/sync",
      auth: "bearer",
      body: "none",
      handle: ({ query, caller }) => {
        const names = [...query.keys()];
        // A cursor sent without URL-encoding splits at "&" or turns "+" into a blank: refuse it.
        if (names.length !== 1 || names[0] !== "since") fail(400, "bad_request", { why: "only since is taken" });
        const userId = caller.account!.id;
        const since = data.readCursor(userId, query.get("since")!);
        if (since === undefined) fail(400, "bad_cursor");
        return ok(data.delta(userId, since));
      },
    },
    {
      method: "POST",
      pattern: "/api/vaults",
      auth: "bearer",
      body: "json",
      handle: ({ json, caller }) => {
        const body = parseBody(json, {
          id: uuid,
          kind: exactly("personal"),
          encryptedName: versioned(2),
          keyWrapped: versioned(2),
        });
        if (data.vaults.has(body.id)) fail(409, "vault_exists");
        data.addVault(
          { id: body.id, encryptedName: body.encryptedName, keyVersion: 1, locked: false },
          { userId: caller.account!.id, role: "owner", kind: "personal", keyWrapped: body.keyWrapped },
        );
        return done();
      },
    },
    {
      method: "POST",
      pattern: "/api/vaults/:id/folders",
      auth: "bearer",
      body: "json",
      handle: ({ json, params, caller }) => {
        const body = parseBody(json, {
          id: uuid,
          wrappedFolderKey: versioned(2),
          encryptedName: versioned(2),
          vaultKeyVersion: wholeNumber(1),
          parentId: optional(uuid),
        });
        const userId = caller.account!.id;
        const vault = data.vaults.get(params.id!);
        if (!vault || !data.membership(vault.id, userId)) fail(404, "not_found");
        if (!data.canManageVault(vault.id, userId)) fail(403, "read_only");
        if (body.vaultKeyVersion !== vault.keyVersion) fail(409, "stale_key", { keyVersion: vault.keyVersion });
        if (data.folders.has(body.id)) fail(409, "folder_exists");
        if (body.parentId !== undefined && data.folders.get(body.parentId)?.vaultId !== vault.id) fail(404, "not_found");
        data.addFolder({
          id: body.id,
          vaultId: vault.id,
          parentId: body.parentId ?? null,
          keyVersion: 1,
          wrappedFolderKey: body.wrappedFolderKey,
          encryptedName: body.encryptedName,
        });
        return done();
      },
    },
    {
      method: "PUT",
      pattern: "/api/folders/:id",
      auth: "bearer",
      body: "json",
      handle: ({ json, params, caller }) => {
        const body = parseBody(json, { encryptedName: versioned(2), keyVersion: wholeNumber(1) });
        const userId = caller.account!.id;
        const folder = data.folders.get(params.id!);
        if (!folder || !data.canSeeFolder(folder.id, userId)) fail(404, "not_found");
        if (!data.canManageVault(folder.vaultId, userId)) fail(403, "read_only");
        if (body.keyVersion !== folder.keyVersion) fail(409, "stale_key", { keyVersion: folder.keyVersion });
        data.renameFolder(folder.id, body.encryptedName);
        return done();
      },
    },
    {
      method: "DELETE",
      pattern: "/api/folders/:id",
      auth: "bearer",
      body: "none",
      handle: ({ params, caller }) => {
        const userId = caller.account!.id;
        const folder = data.folders.get(params.id!);
        if (!folder || !data.canSeeFolder(folder.id, userId)) fail(404, "not_found");
        if (!data.canManageVault(folder.vaultId, userId)) fail(403, "read_only");
        data.deleteFolder(folder.id);
        return done();
      },
    },
    {
      method: "GET",
      pattern: "/api/folders/:id/items",
      auth: "bearer",
      body: "none",
      handle: ({ params, caller }) => {
        const folderId = params.id!;
        if (!data.canSeeFolder(folderId, caller.account!.id)) fail(404, "not_found");
        const items = [...data.items.values()].filter((i) => i.folderId === folderId).map((i) => data.itemRecord(i));
        return ok({ items });
      },
    },
    {
      method: "PUT",
      pattern: "/api/items/:id",
      auth: "bearer",
      body: "json",
      maxBody: MAX_ITEM_BODY,
      handle: ({ json, params, caller }) => {
        const body = parseBody(json, {
          folderId: uuid,
          ciphertext: versioned(2),
          version: wholeNumber(0),
          keyVersion: wholeNumber(1),
        });
        const userId = caller.account!.id;
        const itemId = uuid(params.id, "id");
        const folder = data.folders.get(body.folderId);
        if (!folder || !data.canSeeFolder(folder.id, userId)) fail(404, "not_found");
        if (!data.canWriteFolder(folder.id, userId)) fail(403, "read_only");
        const current = data.items.get(itemId);
        if (current) {
          if (!data.canSeeFolder(current.folderId, userId)) fail(404, "not_found");
          if (current.folderId !== folder.id && !data.canWriteFolder(current.folderId, userId)) fail(403, "read_only");
          if (body.version === 0) fail(409, "item_exists");
          if (body.version !== current.version) fail(409, "version_conflict", { version: current.version });
        } else if (body.version !== 0) {
          // Deleted meanwhile: a conflict, so the writer keeps its change as a copy.
          fail(409, "version_conflict", { version: 0 });
        }
        if (body.keyVersion !== folder.keyVersion) fail(409, "stale_key", { keyVersion: folder.keyVersion });
        const version = (current?.version ?? 0) + 1;
        data.putItem({ id: itemId, folderId: folder.id, version, ciphertext: body.ciphertext, keyVersion: body.keyVersion });
        return ok({ version });
      },
    },
    {
      method: "DELETE",
      pattern: "/api/items/:id",
      auth: "bearer",
      body: "none",
      handle: ({ params, caller }) => {
        const userId = caller.account!.id;
        const item = data.items.get(params.id!);
        if (!item || !data.canSeeFolder(item.folderId, userId)) fail(404, "not_found");
        if (!data.canWriteFolder(item.folderId, userId)) fail(403, "read_only");
        data.deleteItem(item.id);
        return done();
      },
    },
    {
      method: "GET",
      pattern: "/api/me/prefs",
      auth: "bearer",
      body: "none",
      handle: ({ caller }) => {
        const sealedPrefs = data.prefs.get(caller.account!.id);
        return ok(sealedPrefs === undefined ? {} : { sealedPrefs });
      },
    },
    {
      method: "PUT",
      pattern: "/api/me/prefs",
      auth: "bearer",
      body: "json",
      maxBody: MAX_PREFS_BODY,
      handle: ({ json, caller }) => {
        const { sealedPrefs } = parseBody(json, { sealedPrefs: sealedText(MAX_PREFS_BODY) });
        data.setPrefs(caller.account!.id, sealedPrefs);
        return done();
      },
    },
  ];
};
