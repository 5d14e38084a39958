// Organisation trust on first use: the organisation's key seen first is pinned, with the newest
// accepted signed policy, in a record sealed under the vault master key and kept on the service.
// A changed key, or a policy that is missing, older or badly signed, leaves the pinned one in force.
// The device keeps the pinned key and the highest accepted version too (when given a store): once it
// has pinned, a service pin that is missing, does not open, names another key or is older than that
// is reported, never taken as a fresh first use.
import { decryptJson, encryptJson, CryptoError, verifyPolicy, type SignedPolicy } from "../../crypto";
import { isJsonObject, ownField } from "../../json";
import { ApiError } from "../http/api-error";
import type { HttpClient } from "../http/http-client";
import type { DevicePin, DevicePinStore } from "./device-pin";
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
  /** The service's pin is missing, does not open, or is older than what this device accepted. */
  rolledBack: boolean;
  /** The highest policy version this device accepted (0 without a device record). */
  deviceVersion: number;
}

export interface PinOptions {
  vmk: Uint8Array;
  /** This device's record of the account's pin; the client core passes one kept in its local store. */
  device?: DevicePinStore;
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

function versionOf(signed: SignedPolicy | null): number {
  const version = ownField(signed?.policy, "version");
  return typeof version === "number" && Number.isSafeInteger(version) ? version : 0;
}

// The service's pin measured against what this device pinned: another organisation or key is a
// changed key; a pin that is missing, does not open or is older is a rollback. Nothing is re-pinned.
function againstDevice(known: DevicePin, tenantId: string, signPublicKey: string, served: TenantPin | undefined) {
  const servedKeyDiffers = served !== undefined && served.signPublicKey !== known.signPublicKey;
  const keyChanged = known.tenantId !== tenantId || known.signPublicKey !== signPublicKey || servedKeyDiffers;
  const pin: TenantPin = served && !servedKeyDiffers ? served : { signPublicKey: known.signPublicKey, policy: null };
  const rolledBack = !keyChanged && (served === undefined || versionOf(served.policy) < known.version);
  return { tenantId, signPublicKey, keyChanged, pin, rolledBack, deviceVersion: known.version };
}

/** The account's organisation with its pin (pinning the current key when there is none), or null. */
export async function readTenantPin(http: Pick<HttpClient, "get" | "put">, { vmk, device }: PinOptions): Promise<Tenant | null> {
  const keys = await http.get("/api/tenant/keys");
  if (keys === null) return null;
  const tenantId = ownField(keys, "tenantId");
  const signPublicKey = ownField(keys, "signPublicKey");
  if (typeof tenantId !== "string" || typeof signPublicKey !== "string") throw new ApiError(0, "offline");
  const served = await readPin(http, vmk, tenantId);
  const known = await device?.read();
  if (known) {
    const tenant = againstDevice(known, tenantId, signPublicKey, served);
    // A newer pin under the same key was sealed by this account on another device: remember its version.
    const servedVersion = versionOf(tenant.pin.policy);
    if (!tenant.keyChanged && servedVersion > known.version) {
      await device?.write({ ...known, version: servedVersion });
      tenant.deviceVersion = servedVersion;
    }
    return tenant;
  }
  let pin = served;
  if (!pin) {
    pin = { signPublicKey, policy: null };
    await storePin(http, vmk, tenantId, pin);
  }
  const deviceVersion = device ? versionOf(pin.policy) : 0;
  await device?.write({ tenantId, signPublicKey: pin.signPublicKey, version: deviceVersion });
  return { tenantId, signPublicKey, keyChanged: pin.signPublicKey !== signPublicKey, pin, rolledBack: false, deviceVersion };
}

export async function resolvePolicy(
  http: Pick<HttpClient, "get" | "put">,
  tenant: Tenant | null,
  { vmk, device }: PinOptions,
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
  if (answer === null) {
    if (tenant.rolledBack) return fallback("rollback");
    return pinned ? fallback("missing") : { policy: defaultPolicy(), source: "none" };
  }

  const pinnedVersion = versionOf(pinned);
  let policy: unknown;
  try {
    policy = await verifyPolicy(tenant.pin.signPublicKey, tenant.tenantId, answer as SignedPolicy, {
      minVersion: Math.max(pinnedVersion, tenant.deviceVersion),
    });
  } catch (error) {
    if (tenant.rolledBack) return fallback("rollback");
    return fallback(error instanceof CryptoError && error.code === "POLICY_ROLLBACK" ? "rollback" : "bad_signature");
  }
  // After a rollback the service's pin is put back, under the key this device pinned.
  if (!pinned || ownField(policy, "version") !== pinnedVersion || tenant.rolledBack) {
    tenant.pin.policy = { policy, signature: ownField(answer, "signature") as string };
    await storePin(http, vmk, tenant.tenantId, tenant.pin);
  }
  const version = versionOf(tenant.pin.policy);
  if (device && version > tenant.deviceVersion) {
    await device.write({ tenantId: tenant.tenantId, signPublicKey: tenant.pin.signPublicKey, version });
    tenant.deviceVersion = version;
  }
  const resolution: PolicyResolution = { policy: normalisePolicy(policy), source: "server" };
  // The policy is sound, but the service's pin had gone back: that is still reported.
  if (tenant.rolledBack) resolution.problem = "rollback";
  return resolution;
}
