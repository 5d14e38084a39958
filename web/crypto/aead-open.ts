// XChaCha20-Poly1305-IETF decryption of small records straight on libsodium's WebAssembly heap.
// libsodium.js's wrapper allocates and frees five heap blocks and copies every input per call, which
// cost about three times the decryption itself when a vault of thousands of records is opened. Here
// one scratch block is kept for the page's life: the key, nonce, context and base64url-decoded
// ciphertext are written into it, the WebAssembly function runs, the plaintext is copied out and the
// whole used part of the block is zeroed again. Calls are synchronous, so the block is never shared.
// Anything the fast path does not expect (a large record, a key that is not 32 bytes) goes through
// the wrapper, with the same result.
import { decodeUrlSafeNoPaddingInto } from "./base64url-codec";
import type { Sodium } from "./sodium";

const KEY_BYTES = 32;
const NONCE_BYTES = 24;
const TAG_BYTES = 16;
/** Room for the key, nonce, context, ciphertext and plaintext of a record of a few KiB. */
export const SCRATCH_BYTES = 32 * 1024;

/** What the fast path needs of libsodium's Emscripten module (the wrapper's `libsodium`). */
interface SodiumModule {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _crypto_aead_xchacha20poly1305_ietf_decrypt(
    m: number, mlenP: number, nsec: number, c: number, clen: number, clenHigh: number,
    ad: number, adlen: number, adlenHigh: number, npub: number, k: number,
  ): number;
}

const encoder = new TextEncoder();
let scratchModule: SodiumModule | undefined;
let scratch = 0;

function fastModule(sodium: Sodium): SodiumModule | undefined {
  const lib = (sodium as unknown as { libsodium?: SodiumModule }).libsodium;
  if (!lib || typeof lib._crypto_aead_xchacha20poly1305_ietf_decrypt !== "function") return undefined;
  if (scratchModule !== lib) {
    const address = lib._malloc(SCRATCH_BYTES);
    if (!address) return undefined;
    // Freed blocks are not cleared by the wrapper; start from zeros so only our bytes are ever here.
    lib.HEAPU8.fill(0, address, address + SCRATCH_BYTES);
    scratchModule = lib;
    scratch = address;
  }
  return lib;
}

/** The plaintext of `ciphertextText` (unpadded base64url) under `key`, `nonce` and the UTF-8 bytes of
 *  `context` as associated data. Throws (RangeError, or the wrapper's Error) for a text that is not
 *  strict base64url, a ciphertext shorter than its tag, wrong lengths, and failed authentication. */
export function openXChaCha20Poly1305(
  sodium: Sodium,
  ciphertextText: string,
  context: string,
  nonce: Uint8Array,
  key: Uint8Array,
): Uint8Array {
  // Upper bounds before decoding: 3 bytes per 4 characters, at most 3 UTF-8 bytes per UTF-16 unit.
  const maxCiphertext = Math.ceil((ciphertextText.length * 3) / 4);
  const maxContext = context.length * 3;
  const lib =
    key instanceof Uint8Array && key.length === KEY_BYTES && nonce.length === NONCE_BYTES &&
    KEY_BYTES + NONCE_BYTES + maxContext + 2 * maxCiphertext <= SCRATCH_BYTES
      ? fastModule(sodium)
      : undefined;
  if (!lib) return openThroughWrapper(sodium, ciphertextText, context, nonce, key);

  const heap = lib.HEAPU8;
  const keyAt = scratch;
  const nonceAt = keyAt + KEY_BYTES;
  const contextAt = nonceAt + NONCE_BYTES;
  let used = KEY_BYTES + NONCE_BYTES;
  try {
    heap.set(key, keyAt);
    heap.set(nonce, nonceAt);
    const contextLength = encoder.encodeInto(context, heap.subarray(contextAt, contextAt + maxContext)).written;
    const ciphertextAt = contextAt + contextLength;
    used += contextLength + maxCiphertext;
    const ciphertextLength = decodeUrlSafeNoPaddingInto(ciphertextText, heap, ciphertextAt);
    if (ciphertextLength < TAG_BYTES) throw new RangeError("ciphertext is too short");
    const plaintextAt = ciphertextAt + ciphertextLength;
    const plaintextLength = ciphertextLength - TAG_BYTES;
    used += plaintextLength;
    const status = lib._crypto_aead_xchacha20poly1305_ietf_decrypt(
      plaintextAt, 0, 0, ciphertextAt, ciphertextLength, 0, contextAt, contextLength, 0, nonceAt, keyAt,
    );
    if (status !== 0) throw new Error("ciphertext cannot be decrypted using that key");
    return heap.slice(plaintextAt, plaintextAt + plaintextLength);
  } finally {
    heap.fill(0, scratch, scratch + used);
  }
}

/** The wrapper's own path, for whatever the scratch block does not take. */
export function openThroughWrapper(
  sodium: Sodium,
  ciphertextText: string,
  context: string,
  nonce: Uint8Array,
  key: Uint8Array,
): Uint8Array {
  const ciphertext = new Uint8Array(Math.ceil((ciphertextText.length * 3) / 4));
  const length = decodeUrlSafeNoPaddingInto(ciphertextText, ciphertext, 0);
  return sodium.crypto_aead_xchacha20poly1305_ietf_decrypt(
    null, ciphertext.subarray(0, length), encoder.encode(context), nonce, key,
  );
}

/** The scratch block's bytes, for the test that checks they are wiped after each call. */
export function scratchBytesForTest(): Uint8Array | undefined {
  return scratchModule?.HEAPU8.subarray(scratch, scratch + SCRATCH_BYTES);
}
