// Units: listing them, their pictures, opening and closing them, and their lock preferences.
import { vaultArtNames } from "../../items";
import { ApiError } from "../../service";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { ensureOpen } from "../session/ensure-open";
import { persistUnits } from "../session/persist-units";
import { LOCAL, SESSION, isObject } from "../store-keys";
import { saveLockPrefs } from "../units/lock-prefs";
import { openUnit } from "../units/open-unit";
import { lockPrefsOf, unitRows, type LockPrefs, type UnitRow } from "../units/unit-rows";
import type { UnlockedContext } from "../unlocked-context";

async function lockPrefsFor(kernel: CoreKernel, context: UnlockedContext): Promise<LockPrefs> {
  const settings = (await kernel.local.get([LOCAL.settings]))[LOCAL.settings];
  return lockPrefsOf(context, settings);
}

export const unitHandlers = {
  async units(kernel: CoreKernel): Promise<UnitRow[]> {
    return unitRows(await ensureOpen(kernel));
  },

  async vaultArt(kernel: CoreKernel, message: CoreMessage): Promise<UnitRow[]> {
    const key = message.key ?? "";
    if (typeof message.unitId !== "string" || typeof key !== "string" || (key !== "" && !vaultArtNames.includes(key))) {
      throw new ApiError(400, "bad_request");
    }
    const context = await ensureOpen(kernel);
    await persistUnits(kernel);
    const unitId = message.unitId;
    if (!context.client.units.some((unit) => unit.id === unitId)) throw new ApiError(404, "not_found");
    await context.client.setVaultArt(unitId, key === "" ? null : key);
    return unitRows(context);
  },

  async openUnit(kernel: CoreKernel, message: CoreMessage): Promise<UnitRow[]> {
    if (typeof message.unitId !== "string") throw new ApiError(400, "bad_request");
    const context = await ensureOpen(kernel);
    await openUnit(kernel, context, message);
    return unitRows(context);
  },

  async closeUnit(kernel: CoreKernel, message: CoreMessage): Promise<UnitRow[]> {
    const context = await ensureOpen(kernel);
    await context.client.closeUnit(String(message.unitId));
    const unlocked = (await kernel.session.get([SESSION.unlocked]))[SESSION.unlocked];
    if (!isObject(unlocked)) return [];
    await persistUnits(kernel);
    return unitRows(context);
  },

  async lockPrefs(kernel: CoreKernel): Promise<LockPrefs> {
    return lockPrefsFor(kernel, await ensureOpen(kernel));
  },

  async setLockPrefs(kernel: CoreKernel, message: CoreMessage): Promise<LockPrefs> {
    const context = await ensureOpen(kernel);
    await saveLockPrefs(context, message.units);
    return lockPrefsFor(kernel, context);
  },
} satisfies HandlerGroup;
