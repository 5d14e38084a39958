// A vault's picture, or a square in its colour when the picture is unknown or fails to load:
// "🔒" on a named picture that is missing, "👥" on the grey of a vault that has no picture at all.
import { useState } from "preact/hooks";
import { NO_ART_COLOUR, isVaultArt, vaultArtColour, vaultArtSource } from "../model/vault-art";

export interface VaultPictureProps {
  /** A name of the vault pictures; absent for a vault without a unit row. */
  picture?: string | null;
}

export function VaultPicture({ picture }: VaultPictureProps) {
  const [broken, setBroken] = useState<string | null>(null);
  const named = typeof picture === "string" && picture !== "";
  if (isVaultArt(picture) && broken !== picture) {
    return <img class="vaultart" src={vaultArtSource(picture)} alt="" onError={() => setBroken(picture)} />;
  }
  return (
    <span class="vaultart ph" aria-hidden="true" style={{ background: named ? vaultArtColour(picture) : NO_ART_COLOUR }}>
      {named ? "🔒" : "👥"}
    </span>
  );
}
