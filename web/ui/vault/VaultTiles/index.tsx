// The Vault tab's first page: one picture tile per vault, a badge on the locked ones.
import type { ComponentChildren } from "preact";
import type { TreeVault, UnitRow } from "../model/types";
import { VaultPicture } from "../VaultPicture";

export interface VaultTilesProps {
  vaults: readonly TreeVault[];
  units: ReadonlyMap<string, UnitRow>;
  onPress(vault: TreeVault): void;
  /** The unit opener's form while a locked vault is being opened. */
  opener?: ComponentChildren;
}

/** Locked by its unit row, or by the tree when the vault has no unit row. */
export function isShownLocked(vault: TreeVault, unit: UnitRow | undefined): boolean {
  return unit ? unit.closed : vault.closed;
}

export function VaultTiles({ vaults, units, onPress, opener }: VaultTilesProps) {
  return (
    <section class="vault-tab" aria-label="Vaults">
      <h2>Vaults</h2>
      {vaults.length === 0 && <p class="muted">You have no other vaults yet. Passwords are on the Passwords tab.</p>}
      {opener}
      {vaults.length > 0 && (
        <ul class="vaulttiles">
          {vaults.map((vault) => {
            const unit = units.get(vault.id);
            const locked = isShownLocked(vault, unit);
            return (
              <li key={vault.id}>
                <button type="button" aria-label={locked ? `Open ${vault.name}` : undefined} onClick={() => onPress(vault)}>
                  <VaultPicture picture={vault.kind === "shared" ? null : unit?.art} />
                  <span>{vault.name}</span>
                  {locked && (
                    <span class="vaultbadge" role="img" aria-label="locked">
                      🔒
                    </span>
                  )}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
