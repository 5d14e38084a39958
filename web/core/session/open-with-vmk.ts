// Finishes an unlock once a vault master key is in hand (PIN, phone): the key must open this
// account's keys, the stored and the service's record alike. The PIN record is left as it is.
import { ApiError } from "../../service";
import type { CoreKernel } from "../kernel";
import type { CoreStatus } from "../status";
import { checkVmk, completeUnlock } from "./complete-unlock";
import { readStoredSession } from "./stored-session";

export async function openWithVmk(kernel: CoreKernel, vmk: Uint8Array): Promise<CoreStatus> {
  const stored = await readStoredSession(kernel);
  const account = stored.account;
  if (!account) throw new ApiError(401, "signed_out");
  await checkVmk(vmk, account.record);
  return completeUnlock(kernel, { stored: { ...stored, account }, vmk, openChanged: (record) => checkVmk(vmk, record) });
}
