// The organisation's signed policy: its canonical text framed under the tenant-policy label, then a
// version that never goes back below the one already accepted.
import { toCanonicalJson } from "./canonical-json";
import { SIGN_PURPOSE } from "./constants";
import { CRYPTO_MESSAGES, CryptoError } from "./errors";
import { verifyFramed } from "./framed";
import { ownField } from "../json";

export interface SignedPolicy<P = unknown> {
  policy: P;
  signature: string;
}

export interface VerifyPolicyOptions {
  minVersion?: number;
}

export async function verifyPolicy<P>(
  signPublicKey: string,
  tenantId: string,
  signed: SignedPolicy<P>,
  options: VerifyPolicyOptions = {},
): Promise<P> {
  const policy = ownField(signed, "policy") as P;
  const text = toCanonicalJson(policy);
  await verifyFramed(signPublicKey, ownField(signed, "signature") as string, SIGN_PURPOSE.tenantPolicy, tenantId, text);
  const version = ownField(policy, "version");
  const minVersion = options.minVersion ?? 0;
  if (typeof version !== "number" || !Number.isSafeInteger(version) || version < minVersion) {
    throw new CryptoError("POLICY_ROLLBACK", CRYPTO_MESSAGES.policyRollback);
  }
  return policy;
}
