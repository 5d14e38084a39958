// Values fixed for the whole system: the sync service and every client of it (desktop, browser
// extension, phones) must use exactly these. This module imports nothing so that the stand-in service
// can share it without pulling in the client's cryptography.

/** Purpose labels that open every framed signature, so a signature made for one use never passes for another. */
export const SIGN_PURPOSE = {
  /** 19 bytes: the account key certifies a device's box and signing public keys. */
  deviceCertificate: "corvanith-device-v1",
  /** 18 bytes: a device signs the service's nonce to renew its tokens. */
  tokenRefresh: "corvanith-token-v1",
  /** 18 bytes: a device signs a batch of audit events. */
  auditBatch: "corvanith-audit-v1",
  /** 18 bytes: a phone approves a sign-in request (checked by the service only). */
  signInApproval: "corvanith-login-v1",
  /** 17 bytes: a device signs a clip envelope sent to another device. */
  clipMessage: "corvanith-clip-v1",
  /** 19 bytes: an organisation signs its tenant policy. */
  tenantPolicy: "corvanith-policy-v1",
} as const;

export type SignPurpose = (typeof SIGN_PURPOSE)[keyof typeof SIGN_PURPOSE];

/** libsodium key-derivation context (exactly 8 bytes) of the account signing seed, subkey id 1. */
export const ACCOUNT_SIGN_CONTEXT = "CorvSign";
export const ACCOUNT_SIGN_SUBKEY_ID = 1;
