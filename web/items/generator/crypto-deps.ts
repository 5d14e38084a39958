// Stand-in until the shared crypto layer lands; replaced by its exports.
export class CryptoError extends Error {
  override readonly name = "CryptoError";
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}
export function badOptions(message: string): CryptoError {
  return new CryptoError("BAD_OPTIONS", message);
}
import sodium from "libsodium-wrappers-sumo";
export async function sodiumReady(): Promise<typeof sodium> {
  await sodium.ready;
  return sodium;
}
