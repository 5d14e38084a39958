// An import text read and split against the stored keys: what is new, what is a duplicate.
import { parseCodeImport, splitDuplicates, TotpError, type ImportedAccount } from "../../items";
import { ApiError } from "../../service";
import type { VaultClient } from "../../vault";

export interface ReadImport {
  fresh: ImportedAccount[];
  dupes: number;
  skipped: number;
}

export function readImport(client: Pick<VaultClient, "items">, text: unknown): ReadImport {
  let parsed;
  try {
    parsed = parseCodeImport(typeof text === "string" ? text : "");
  } catch (error) {
    if (error instanceof TotpError) throw new ApiError(400, "bad_code");
    throw error;
  }
  const readable = client.items().filter((item) => item.error === undefined);
  const { fresh, dupes } = splitDuplicates(parsed.accounts, readable);
  return { fresh, dupes: dupes.length, skipped: parsed.skipped };
}
