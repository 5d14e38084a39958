// The device's signature over a renewal nonce comes from the cryptography module.
export { signTokenRefresh, type DeviceKeys } from "../../crypto";
