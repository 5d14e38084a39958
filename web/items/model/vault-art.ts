/** The pictures a vault tile can show: eight colours, then six themed pictures (files in web/vault-art/). */
export const vaultArtNames: readonly string[] = [
  "vault-01-steel-blue",
  "vault-02-graphite",
  "vault-03-gold",
  "vault-04-emerald",
  "vault-05-ruby",
  "vault-06-violet",
  "vault-07-copper",
  "vault-08-white-silver",
  "vault-09-business-briefcase",
  "vault-10-medical-case",
  "vault-11-money-coin-safe",
  "vault-12-documents-folder",
  "vault-13-family-house-safe",
  "vault-14-letters-envelope-box",
];

const colourCount = 8;

/** What the picture choice needs of the user's preferences. */
export interface ArtPrefs {
  art?: Readonly<Record<string, string>>;
}

/** The unit's chosen picture when it is a known one, else a colour that stays the same for the id. */
export function vaultArtFor(unitId: string, prefs: ArtPrefs | null | undefined): string {
  const art = prefs?.art;
  const chosen = art && Object.hasOwn(art, unitId) ? art[unitId] : undefined;
  if (chosen !== undefined && vaultArtNames.includes(chosen)) return chosen;
  let h = 0;
  // One step per character; a character outside the BMP counts its first code unit only.
  for (const ch of unitId) h = (Math.imul(h, 31) + ch.charCodeAt(0)) >>> 0;
  return vaultArtNames[h % colourCount]!;
}
