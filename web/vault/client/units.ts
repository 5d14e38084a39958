// Opening and closing units: an ordinary unit opens with the account key, an own-password vault with
// its password (its key is then kept until the unit closes); the lock clock closes idle units.
import { CryptoError, type KdfParams, unwrapWithPassword } from "../../crypto";
import { ownField } from "../../json";
import { vaultKey as vaultRecordKey } from "../store/record-keys";
import type { UnitProof } from "../units/unit-locks";
import type { ClientState } from "./client-state";
import type { VaultClient } from "./vault-client";

export function createUnits(
  state: ClientState,
  rebuildAndTell: () => Promise<void>,
): Pick<VaultClient, "openUnit" | "closeUnit" | "vaultKey" | "lockTick"> {
  const { cache, locks, vaultKeys } = state;
  return {
    async openUnit(unitId, proof = {}) {
      const record = await cache.get(vaultRecordKey(unitId));
      let given: UnitProof = proof;
      if (ownField(record, "locked") === true) {
        given = {};
        if (typeof proof.password === "string") {
          try {
            const key = await unwrapWithPassword(
              ownField(record, "keyWrapped") as string,
              ownField(record, "lockKdf") as KdfParams,
              proof.password,
            );
            vaultKeys.set(unitId, key);
            given = { vaultKey: key };
          } catch (error) {
            if (!(error instanceof CryptoError && error.code === "UNWRAP_FAILED")) throw error;
            given = { wrongPassword: true };
          }
        }
      }
      const answer = await locks.open(unitId, given);
      if (answer.ok) {
        state.allClosedReported = false;
        await rebuildAndTell();
      } else if (answer.lockAll) {
        vaultKeys.clear();
        // The rebuild finds nothing open and reports it (once).
        await rebuildAndTell();
      }
      return answer;
    },

    async closeUnit(unitId) {
      if (!locks.isOpen(unitId)) return;
      locks.close(unitId);
      vaultKeys.delete(unitId);
      await rebuildAndTell();
    },

    vaultKey(unitId) {
      return locks.isOpen(unitId) ? (vaultKeys.get(unitId) ?? null) : null;
    },

    async lockTick() {
      const ticked = locks.tick();
      if (ticked.closed.length > 0) {
        for (const id of ticked.closed) vaultKeys.delete(id);
        await rebuildAndTell();
      }
      return ticked;
    },
  };
}
