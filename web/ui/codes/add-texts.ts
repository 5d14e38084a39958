// The sentences of the add panel.
import type { AuthReadAnswer } from "../../core";
import { plural } from "./listing";

export const notASetupKey =
  "That is not a setup key or code link. Paste the key, an otpauth:// link, or the link from Google Authenticator's “Export accounts”.";

/** The status after a read that found nothing new. */
export function nothingFresh(read: AuthReadAnswer): string {
  return read.dupes > 0 ? "Those accounts are already here." : "Nothing to add.";
}

export function foundLine(read: AuthReadAnswer): string {
  const dupes = read.dupes > 0 ? `, ${read.dupes} already here` : "";
  const skipped = read.skipped > 0 ? `, ${read.skipped} counter-based skipped` : "";
  return `Found ${plural(read.fresh.length, "new account")}${dupes}${skipped}:`;
}

export function addedLine(result: { added: number; dupes: number; skipped: number }): string {
  const dupes = result.dupes > 0 ? ` ${result.dupes} already here.` : "";
  const skipped = result.skipped > 0 ? ` ${result.skipped} could not be brought over (counter-based).` : "";
  return `Added ${plural(result.added, "account")}.${dupes}${skipped}`;
}

/** The folder new accounts go to: the chosen one when offered, else the default, else the first. */
export function targetFolder(read: AuthReadAnswer, chosen: string | null): string | null {
  const offered = read.folders;
  return (
    offered.find((folder) => folder.id === chosen)?.id ??
    offered.find((folder) => folder.isDefault)?.id ??
    offered[0]?.id ??
    null
  );
}

export function freshLabel(fresh: { issuer: string; account: string }, index: number): string {
  return fresh.issuer || fresh.account || `account ${index + 1}`;
}
