// The "⋯" menu of the vault shown: lock it, change its picture, or set how it locks.
import { useState } from "preact/hooks";
import type { ScreenProps } from "../../frame/screen-props";
import { useCallCore } from "../../seam";
import { VaultLockSettings } from "../../settings";
import type { UnitRow } from "../model/types";
import { PicturePicker } from "../PicturePicker";

export interface VaultMenuProps extends Pick<ScreenProps, "run" | "busy"> {
  name: string;
  unit: UnitRow;
  /** After "Lock this vault" succeeded. */
  onLocked(): void;
  /** The unit rows the picture change answered. */
  onUnits(rows: UnitRow[]): void;
}

type MenuState = "closed" | "open" | "picture" | "locks";

export function VaultMenu({ name, unit, run, busy, onLocked, onUnits }: VaultMenuProps) {
  const callCore = useCallCore();
  const [state, setState] = useState<MenuState>("closed");
  const menuName = `${name} menu`;

  const lock = async () => {
    setState("closed");
    const rows = await run(() => callCore<UnitRow[]>("closeUnit", { unitId: unit.id }));
    if (rows !== undefined) onLocked();
  };
  const pick = async (picture: string) => {
    const rows = await run(() => callCore<UnitRow[]>("vaultArt", { unitId: unit.id, key: picture }));
    if (rows === undefined) return;
    onUnits(rows);
    setState("closed");
  };

  // The picker and the lock settings are drawn after the menu, across the whole top row.
  return (
    <>
      <div class="vaultmenu">
        <button
          type="button"
          class="secondary"
          aria-label={menuName}
          aria-haspopup="menu"
          aria-expanded={state === "open"}
          onClick={() => setState(state === "open" ? "closed" : "open")}
        >
          ⋯
        </button>
        {state === "open" && (
          <ul role="menu" aria-label={menuName}>
            <li role="none">
              <button type="button" role="menuitem" disabled={busy} onClick={() => void lock()}>
                Lock this vault
              </button>
            </li>
            <li role="none">
              <button type="button" role="menuitem" onClick={() => setState("picture")}>
                Change picture
              </button>
            </li>
            <li role="none">
              <button type="button" role="menuitem" onClick={() => setState("locks")}>
                Lock settings
              </button>
            </li>
          </ul>
        )}
      </div>
      {state === "picture" && (
        <PicturePicker current={unit.art} busy={busy} onPick={(picture) => void pick(picture)} onCancel={() => setState("closed")} />
      )}
      {state === "locks" && (
        <div class="vaultpanel">
          <VaultLockSettings run={run} busy={busy} />
          <button type="button" class="link" onClick={() => setState("closed")}>
            Done
          </button>
        </div>
      )}
    </>
  );
}
