// The purpose labels and the key-derivation context are shared settings of every client of the
// service; the stand-in takes only these values from the client, never its framing code.
export const TOKEN_REFRESH_LABEL = "corvanith-token-v1";
export const DEVICE_CERT_LABEL = "corvanith-device-v1";
export const ACCOUNT_SIGN_CONTEXT = "cvacctsk";
