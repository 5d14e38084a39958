// The purpose labels and the key-derivation context are shared settings of every client of the
// service; the stand-in takes only these values from the client, never its framing code.
import { ACCOUNT_SIGN_CONTEXT, ACCOUNT_SIGN_SUBKEY_ID, SIGN_PURPOSE } from "../../../web/crypto";

export const TOKEN_REFRESH_LABEL = SIGN_PURPOSE.tokenRefresh;
export const DEVICE_CERT_LABEL = SIGN_PURPOSE.deviceCertificate;
export { ACCOUNT_SIGN_CONTEXT, ACCOUNT_SIGN_SUBKEY_ID };
export const AUDIT_BATCH_LABEL = SIGN_PURPOSE.auditBatch;
export const CLIP_MESSAGE_LABEL = SIGN_PURPOSE.clipMessage;
export const TENANT_POLICY_LABEL = SIGN_PURPOSE.tenantPolicy;
export const SIGN_IN_APPROVAL_LABEL = SIGN_PURPOSE.signInApproval;
