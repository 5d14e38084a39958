// Organisation trust on first use: the organisation's key seen first is pinned, with the newest
// accepted signed policy, in a record sealed under the vault master key and kept on the service.
// A changed key, or a policy that is missing, older or badly signed, leaves the pinned one in force.
import { decryptJson, encryptJson, CryptoError, verifyPolicy, type SignedPolicy } from "../../crypto";
import { isJsonObject, ownField } from "../../json";
import { ApiError } from "../http/api-error";
import type { HttpClient } from "../http/http-client";
import { defaultPolicy, normalisePolicy, type TenantPolicy } from "./tenant-policy";

export interface TenantPin {
  /** The organisation key seen first. */
  signPublicKey: string;
  /** The newest accepted signed policy, or null. */
  policy: SignedPolicy | null;
}

export interface Tenant {
  tenantId: string;
  /** The organisation's current key, as the service gives it. */
  signPublicKey: string;
  keyChanged: boolean;
  pin: TenantPin;
}

export type PolicyProblem = "key_changed" | "missing" | "rollback" | "bad_signature";

export interface PolicyResolution {
  policy: TenantPolicy;
  source: "none" | "pinned" | "server";
  problem?: PolicyProblem;
}

export function tenantPinContext(tenantId: string): string {
  return `tenant-pin:${tenantId}`;
}

function signedPolicyOf(value: unknown): SignedPolicy | null | undefined {
  if (value === null) return null;
  if (!isJsonObject(value) || !Object.hasOwn(value, "policy") || typeof ownField(value, "signature") !== "string") {
    return undefined;
  }
  return { policy: ownField(value, "policy"), signature: ownField(value, "signature") as string };
}

async function readPin(http: Pick<HttpClient, "get">, vmk: Uint8Array, tenantId: string): Promise<TenantPin | undefined> {
  const stored = await http.get("/api/me/tenant-pin");
  const sealed = ownField(stored, "sealedPin");
  if (sealed === undefined || sealed === null) return undefined;
  let value: unknown;
  try {
    value = await decryptJson(vmk, tenantPinContext(tenantId), sealed);
  } catch {
    return undefined;
  }
  const signPublicKey = ownField(value, "signPublicKey");
  const policy = signedPolicyOf(ownField(value, "policy") ?? null);
  if (typeof signPublicKey !== "string" || policy === undefined) return undefined;
  return { signPublicKey, policy };
}

async function storePin(http: Pick<HttpClient, "put">, vmk: Uint8Array, tenantId: string, pin: TenantPin): Promise<void> {
  await http.put("/api/me/tenant-pin", { sealedPin: await encryptJson(vmk, tenantPinContext(tenantId), pin) });
}

/** The account's organisation with its pin (pinning the current key when there is none), or null. */
export async function readTenantPin(
  http: Pick<HttpClient, "get" | "put">,
  { vmk }: { vmk: Uint8Array },
): Promise<Tenant | null> {
  const keys = await http.get("/api/tenant/keys");
  if (keys === null) return null;
  const tenantId = ownField(keys, "tenantId");
  const signPublicKey = ownField(keys, "signPublicKey");
  if (typeof tenantId !== "string" || typeof signPublicKey !== "string") throw new ApiError(0, "offline");
  let pin = await readPin(http, vmk, tenantId);
  if (!pin) {
    pin = { signPublicKey, policy: null };
    await storePin(http, vmk, tenantId, pin);
  }
  return { tenantId, signPublicKey, keyChanged: pin.signPublicKey !== signPublicKey, pin };
}

function versionOf(signed: SignedPolicy | null): number {
  const version = ownField(signed?.policy, "version");
  return typeof version === "number" && Number.isSafeInteger(version) ? version : 0;
}

export async function resolvePolicy(
  http: Pick<HttpClient, "get" | "put">,
  tenant: Tenant | null,
  { vmk }: { vmk: Uint8Array },
): Promise<PolicyResolution> {
  if (!tenant) return { policy: defaultPolicy(), source: "none" };
  const pinned = tenant.pin.policy;
  const fallback = (problem: PolicyProblem): PolicyResolution => ({
    policy: pinned ? normalisePolicy(pinned.policy) : defaultPolicy(),
    source: pinned ? "pinned" : "none",
    problem,
  });
  if (tenant.keyChanged) return fallback("key_changed");

  const answer = await http.get("/api/tenant/policy");
  if (answer === null) return pinned ? fallback("missing") : { policy: defaultPolicy(), source: "none" };

  const pinnedVersion = versionOf(pinned);
  let policy: unknown;
  try {
    policy = await verifyPolicy(tenant.pin.signPublicKey, tenant.tenantId, answer as SignedPolicy, {
      minVersion: pinnedVersion,
    });
  } catch (error) {
    return fallback(error instanceof CryptoError && error.code === "POLICY_ROLLBACK" ? "rollback" : "bad_signature");
  }
  if (!pinned || ownField(policy, "version") !== pinnedVersion) {
    tenant.pin.policy = { policy, signature: ownField(answer, "signature") as string };
    await storePin(http, vmk, tenant.tenantId, tenant.pin);
  }
  return { policy: normalisePolicy(policy), source: "server" };
}
