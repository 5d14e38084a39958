// vaultFolderCreate: a list or a file folder, in a vault or under a parent folder.
import type { DocumentMessage, DocumentServices } from "../services";
import { openSession } from "./session";

export async function vaultFolderCreate(services: DocumentServices, message: DocumentMessage): Promise<{ id: string }> {
  const { client } = await openSession(services);
  const parentId = message["parentId"];
  const vaultId = message["vaultId"];
  const kind = typeof message["kind"] === "string" ? message["kind"] : "list";
  const where =
    typeof parentId === "string" && parentId !== ""
      ? { parentId }
      : { vaultId: typeof vaultId === "string" ? vaultId : "" };
  const id = await client.createFolder({ name: message["name"], kind, ...where });
  return { id };
}
