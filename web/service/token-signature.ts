// The device's signature over a renewal nonce. Kept behind this one module so the token authority
// does not care where the signing code lives.
export { signTokenRefresh, type DeviceKeys } from "./token-signature-interim";
