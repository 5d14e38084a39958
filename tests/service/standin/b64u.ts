// Strict unpadded base64url, written independently of the client so an encoding fault there shows here.
const ALPHABET = /^[A-Za-z0-9_-]*$/;

export function encodeB64u(bytes: Uint8Array): string {
  return Buffer.from(bytes.buffer, bytes.byteOffset, bytes.byteLength).toString("base64url");
}

// Answers the bytes, or undefined for anything but the one canonical spelling.
export function decodeB64u(text: string): Uint8Array | undefined {
  if (!ALPHABET.test(text) || text.length % 4 === 1) return undefined;
  const bytes = Buffer.from(text, "base64url");
  // Re-encoding catches non-zero unused bits in the last character.
  if (bytes.toString("base64url") !== text) return undefined;
  return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}
