// The name an earlier version is saved under: its UTC date put before the extension,
// "report (2024-03-05).pdf"; a leading dot does not start an extension (".env (2024-03-05)").
import type { AttachmentVersion } from "../../items";

export function datedName(version: Pick<AttachmentVersion, "name" | "savedAt">): string {
  if (!version.savedAt) return version.name;
  const date = version.savedAt.slice(0, 10);
  const name = version.name;
  const dot = name.lastIndexOf(".");
  if (dot > 0) return `${name.slice(0, dot)} (${date})${name.slice(dot)}`;
  return `${name} (${date})`;
}
