// Opening one closed vault: "<name> is locked." and a password field. A wrong password is said
// inside the form itself; other failures go to the frame's problem line.
import { useEffect, useRef, useState } from "preact/hooks";
import { codeOf } from "../frame/run";
import type { ScreenProps } from "../frame/screen-props";
import { useCallCore } from "../seam";
import { errorSentences } from "../texts";
import { type UnitRow, unitName } from "./unit-rows";
import { Form } from "../controls";

export interface UnitOpenerProps extends Pick<ScreenProps, "run" | "busy"> {
  /** After a change of the units: with the new rows, or without when they must be read again. */
  onChanged(rows?: UnitRow[]): void;
  onOpened(unitId: string): void;
}

interface Opening {
  id: string;
  name: string;
  locked: boolean;
}

export function useUnitOpener({ run, busy, onChanged, onOpened }: UnitOpenerProps) {
  const callCore = useCallCore();
  const [opening, setOpening] = useState<Opening | null>(null);
  const [password, setPassword] = useState("");
  const [problem, setProblem] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), [opening]);

  const start = (unit: Pick<UnitRow, "id" | "name" | "locked">) => {
    setOpening({ id: unit.id, name: unitName(unit.name), locked: unit.locked === true });
    setPassword("");
    setProblem(null);
  };

  const submit = async (event: Event) => {
    event.preventDefault();
    if (!opening) return;
    setProblem(null);
    const secret = opening.locked ? { vaultPassword: password } : { password };
    const rows = await run(async () => {
      try {
        return await callCore<UnitRow[]>("openUnit", { unitId: opening.id, ...secret });
      } catch (error) {
        const code = codeOf(error);
        if (code === "bad_vault_password") {
          setProblem(errorSentences.bad_vault_password ?? null);
          setPassword("");
          return undefined;
        }
        if (code === "bad_password") {
          setProblem(errorSentences.bad_unit_password ?? null);
          setPassword("");
          // Wrong master passwords are counted; the last one locks the app, so the units are read again.
          onChanged();
          return undefined;
        }
        throw error;
      }
    });
    if (!rows) return;
    setOpening(null);
    setPassword("");
    onChanged(rows);
    onOpened(opening.id);
  };

  const form = opening && (
    <Form aria-label={`Open ${opening.name}`} onSubmit={submit}>
      <p class="small">
        <b>{opening.name}</b> is locked.
      </p>
      {problem !== null && (
        <p class="problem" role="alert">
          {problem}
        </p>
      )}
      <label>
        {opening.locked ? "Vault password" : "Master password"}
        <input
          ref={field}
          type="password"
          autocomplete={opening.locked ? "off" : "current-password"}
          required
          value={password}
          onInput={(event) => setPassword(event.currentTarget.value)}
        />
      </label>
      <div class="row">
        <button type="submit" disabled={busy}>
          Open
        </button>
        <button type="button" class="link" onClick={() => setOpening(null)}>
          Cancel
        </button>
      </div>
    </Form>
  );

  return { start, form: form || null };
}
