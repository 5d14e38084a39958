// Interim signer until the cryptography module offers signTokenRefresh; same framing and label.
import { SIGN_PURPOSE, sodiumReady, fromBase64Url, toBase64Url } from "../crypto";

export interface DeviceKeys {
  boxKeyPair: { publicKey: Uint8Array; privateKey: Uint8Array };
  signKeyPair: { publicKey: Uint8Array; privateKey: Uint8Array };
}

export async function signTokenRefresh(device: DeviceKeys, deviceId: string, nonce: string): Promise<string> {
  const sodium = await sodiumReady();
  const nonceBytes = await fromBase64Url(nonce);
  const enc = new TextEncoder();
  const label = enc.encode(SIGN_PURPOSE.tokenRefresh);
  const id = enc.encode(deviceId);
  const message = new Uint8Array(label.length + 1 + 4 + id.length + 4 + nonceBytes.length);
  const view = new DataView(message.buffer);
  let at = 0;
  message.set(label, at);
  at += label.length + 1;
  view.setUint32(at, id.length);
  message.set(id, at + 4);
  at += 4 + id.length;
  view.setUint32(at, nonceBytes.length);
  message.set(nonceBytes, at + 4);
  return toBase64Url(sodium.crypto_sign_detached(message, device.signKeyPair.privateKey));
}
