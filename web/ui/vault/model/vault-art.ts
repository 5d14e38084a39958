// The vault pictures as the tiles show them: where each file is, what it is called, and the colour
// its placeholder takes while it is missing.
import { vaultArtNames } from "../../../items";

/** The placeholder colours; a picture takes the one at its position among the names, modulo eight. */
export const vaultTileColours: readonly string[] = [
  "#3b6ea5",
  "#4b5563",
  "#b8860b",
  "#2e8b57",
  "#b22234",
  "#6a4c93",
  "#b87333",
  "#cfd4da",
];

/** The placeholder of a tile that has no picture at all (a vault without a unit row). */
export const NO_ART_COLOUR = "#667";

export function isVaultArt(name: string | null | undefined): name is string {
  return typeof name === "string" && vaultArtNames.includes(name);
}

/** "vault-09-business-briefcase" → "business briefcase". */
export function vaultArtLabel(name: string): string {
  return name.replace(/^vault-[0-9]+-/, "").replace(/-/g, " ");
}

/** The picture's placeholder colour; a name outside the table takes the first colour. */
export function vaultArtColour(name: string): string {
  const at = vaultArtNames.indexOf(name);
  return vaultTileColours[(at < 0 ? 0 : at) % vaultTileColours.length]!;
}

export function vaultArtSource(name: string): string {
  return `./vault-art/${name}.webp`;
}
