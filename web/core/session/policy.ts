// The organisation policy of the open session: the defaults until the pinned policy is resolved.
import { readTenantPin, resolvePolicy } from "../../service";
import type { UnlockedContext } from "../unlocked-context";

export async function refreshPolicy(context: UnlockedContext): Promise<void> {
  const vmk = context.keys.vmk;
  const tenant = await readTenantPin(context.http, { vmk });
  const resolution = await resolvePolicy(context.http, tenant, { vmk });
  context.policy = resolution.policy;
}
