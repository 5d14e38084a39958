// Organisations: members, the organisation's signing key (held here, as the organisation's own
// tooling would hold it) and its signed policy; and each member's sealed tenant pin, opaque here.
import { encodeB64u } from "./b64u";
import { canonicalJson } from "./canonical";
import type { AccountFixture, KeyPair } from "./fixture";
import { signFrame } from "./framing";
import { TENANT_POLICY_LABEL } from "./labels";
import { realtimeHub } from "./realtime-hub";
import type { StandIn } from "./server";
import { sodiumReady } from "./sodium";
import type { ServiceState } from "./state";

export interface SignedPolicy {
  policy: unknown;
  signature: string;
}

export interface Tenant {
  id: string;
  members: Set<string>;
  signKeyPair: KeyPair;
  // What GET /api/tenant/policy answers, as it stands.
  signed: SignedPolicy | null;
}

export interface TenantTables {
  tenants: Map<string, Tenant>;
  // userId -> sealedPin
  pins: Map<string, string>;
}

export function tenantTables(state: ServiceState): TenantTables {
  return state.extension("tenants", () => ({ tenants: new Map<string, Tenant>(), pins: new Map<string, string>() }));
}

export function tenantOf(state: ServiceState, userId: string): Tenant | undefined {
  for (const tenant of tenantTables(state).tenants.values()) if (tenant.members.has(userId)) return tenant;
  return undefined;
}

export async function signPolicy(tenantId: string, policy: unknown, signKeyPair: KeyPair): Promise<SignedPolicy> {
  const signature = await signFrame(signKeyPair.privateKey, TENANT_POLICY_LABEL, [tenantId, canonicalJson(policy)]);
  return { policy, signature: encodeB64u(signature) };
}

async function newSignKeyPair(service: StandIn, label: string): Promise<KeyPair> {
  const sodium = await sodiumReady();
  const pair = sodium.crypto_sign_keypair();
  service.canaries.add(label, pair.privateKey.slice(0, 32));
  return { publicKey: pair.publicKey, privateKey: pair.privateKey };
}

export interface TenantFixture {
  id: string;
  tenant: Tenant;
  // Signs the policy with the organisation's current key, serves it and tells the members.
  publish(policy: unknown): Promise<SignedPolicy>;
  // Serves exactly this (a policy signed by another key, a tampered one) and tells the members.
  serve(signed: SignedPolicy | null): void;
  // A new organisation key; the policy served stays as it was.
  rotateKey(): Promise<void>;
  // A key pair that is not the organisation's, for forged policies.
  otherKey(): Promise<KeyPair>;
}

export async function addTenant(service: StandIn, members: readonly AccountFixture[]): Promise<TenantFixture> {
  const state = service.state;
  const id = state.newId();
  const tenant: Tenant = {
    id,
    members: new Set(members.map((m) => m.id)),
    signKeyPair: await newSignKeyPair(service, `tenant ${id} signing seed`),
    signed: null,
  };
  tenantTables(state).tenants.set(id, tenant);
  const tell = (): void => {
    for (const userId of tenant.members) realtimeHub(state).pushAccount(userId, "policy.changed");
  };
  return {
    id,
    tenant,
    publish: async (policy) => {
      tenant.signed = await signPolicy(id, policy, tenant.signKeyPair);
      tell();
      return tenant.signed;
    },
    serve: (signed) => {
      tenant.signed = signed;
      tell();
    },
    rotateKey: async () => {
      tenant.signKeyPair = await newSignKeyPair(service, `tenant ${id} rotated signing seed`);
    },
    otherKey: () => newSignKeyPair(service, `tenant ${id} forger seed`),
  };
}
