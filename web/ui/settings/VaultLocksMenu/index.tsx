// The "Vaults" menu: shows which vaults are open, opens a closed one, locks an open one, or picks
// the vault to show.
import { useEffect, useState } from "preact/hooks";
import type { ScreenProps } from "../../frame/screen-props";
import { useCallCore } from "../../seam";
import { type UnitRow, unitName } from "../unit-rows";
import { useUnitOpener } from "../use-unit-opener";

export interface VaultLocksMenuProps extends Pick<ScreenProps, "run" | "busy"> {
  /** Called after any change of the units. */
  onChanged?(): void;
  /** Called with a unit to show. */
  onPick?(unit: UnitRow): void;
  /** The name of the vault shown now. */
  current?: string;
  /** Leaves a unit out of the menu when it answers true. */
  skip?(unit: UnitRow): boolean;
}

export function VaultLocksMenu({ run, busy, onChanged, onPick, current, skip }: VaultLocksMenuProps) {
  const callCore = useCallCore();
  const [rows, setRows] = useState<UnitRow[] | null>(null);
  const [open, setOpen] = useState(false);

  const load = () =>
    // Read outside `run`: without the list the menu is simply left out.
    callCore<UnitRow[]>("units").then(
      (answer) => setRows(answer),
      () => undefined,
    );
  useEffect(() => void load(), [callCore]);

  const changed = (answer?: UnitRow[]) => {
    if (answer) setRows(answer);
    else void load();
    onChanged?.();
  };
  const opener = useUnitOpener({
    run,
    busy,
    onChanged: changed,
    onOpened: (unitId) => {
      const listed = rows?.find((row) => row.id === unitId);
      if (listed) onPick?.({ ...listed, closed: false });
    },
  });

  if (!rows) return null;
  const shown = rows.filter((row) => !skip?.(row));
  if (shown.length < 2 && !shown.some((row) => row.locked) && !onPick) return null;

  const choose = (row: UnitRow) => {
    setOpen(false);
    if (row.closed) opener.start(row);
    else onPick?.(row);
  };
  const lock = async (row: UnitRow) => {
    setOpen(false);
    const answer = await run(() => callCore<UnitRow[]>("closeUnit", { unitId: row.id }));
    if (answer) changed(answer);
  };

  return (
    <section class="small vaultmenu" aria-label="Vault locks">
      <button type="button" class="secondary" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        Vaults{current !== undefined ? `: ${current}` : ""} ▾
      </button>
      {open && (
        <ul role="menu" aria-label="Vaults">
          {shown.map((row) => {
            const name = unitName(row.name);
            return (
              <li key={row.id} role="none">
                <button
                  type="button"
                  role="menuitem"
                  disabled={busy}
                  aria-label={row.closed ? `Open ${name}` : name}
                  onClick={() => choose(row)}
                >
                  {row.closed ? `🔒 ${name}` : name}
                </button>
                {!row.closed && (
                  <button type="button" class="link" disabled={busy} aria-label={`Lock ${name}`} onClick={() => void lock(row)}>
                    Lock
                  </button>
                )}
              </li>
            );
          })}
        </ul>
      )}
      {opener.form}
    </section>
  );
}
