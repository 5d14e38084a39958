// Opening one unit while the app is unlocked: an own-password vault with its password, any other
// unit with the PIN or the master password. Five wrong proofs in a row, of any kind, lock the app.
import { CryptoError, deriveLoginKeys, openAccount } from "../../crypto";
import { ApiError } from "../../service";
import type { OpenAnswer } from "../../vault";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { checkPin } from "../pin/check-pin";
import { lockApp } from "../session/lock";
import { persistUnits } from "../session/persist-units";
import type { UnlockedContext } from "../unlocked-context";

// A key that matches no account's vault master key: a wrong password still counts as a wrong try.
const NO_MATCH = 32;

async function vmkFromPassword(context: UnlockedContext, password: string): Promise<Uint8Array> {
  try {
    const { kek } = await deriveLoginKeys(password, context.account.record.kdf);
    return (await openAccount(kek, context.account.record)).vmk;
  } catch (error) {
    if (error instanceof CryptoError && error.code === "UNWRAP_FAILED") return new Uint8Array(NO_MATCH);
    throw error;
  }
}

async function settle(kernel: CoreKernel, answer: OpenAnswer, refusal: ApiError): Promise<void> {
  if (answer.lockAll) {
    await lockApp(kernel);
    throw new ApiError(401, "bad_password");
  }
  await persistUnits(kernel);
  if (!answer.ok) throw refusal;
}

export async function openUnit(kernel: CoreKernel, context: UnlockedContext, message: CoreMessage): Promise<void> {
  const unitId = message.unitId as string;
  const unit = context.client.units.find((u) => u.id === unitId);
  // A unit that is not listed would answer as a refused proof ("password_changed" after a right PIN).
  if (!unit) throw new ApiError(404, "not_found");
  if (unit.locked === true) {
    if (typeof message.vaultPassword !== "string") throw new ApiError(409, "vault_password_needed");
    const answer = await context.client.openUnit(unitId, { password: message.vaultPassword });
    return settle(kernel, answer, new ApiError(401, "bad_vault_password"));
  }
  let vmk: Uint8Array;
  let refusal: ApiError;
  if (typeof message.pin === "string") {
    vmk = await checkPin(kernel, message.pin);
    refusal = new ApiError(409, "password_changed");
  } else if (typeof message.password === "string") {
    vmk = await vmkFromPassword(context, message.password);
    refusal = new ApiError(401, "bad_password");
  } else {
    throw new ApiError(400, "bad_request");
  }
  return settle(kernel, await context.client.openUnit(unitId, { vmk }), refusal);
}
