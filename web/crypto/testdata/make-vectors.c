/* Writes vectors.json: known answers computed by native libsodium, independent of libsodium.js.
 * Build and run: cc make-vectors.c -lsodium -o /tmp/make-vectors && /tmp/make-vectors > vectors.json */
#include <sodium.h>
#include <stdio.h>
#include <string.h>

/* Gives consecutive byte values that wrap modulo 256, so start 0x80 with n 32 yields 0x80 to 0x9f. */
static void fill(unsigned char *out, size_t n, unsigned char start) {
  for (size_t i = 0; i < n; i++) out[i] = (unsigned char)(start + i);
}

/* Results live in eight static buffers used in rotation, so one printf can hold up to eight of
   them; a ninth call overwrites the first. Each buffer fits the encoding of at most 3071 bytes
   plus the terminator. */
static const char *b64(const unsigned char *bin, size_t n) {
  static char bufs[8][4096];
  static int next = 0;
  char *out = bufs[next++ % 8];
  sodium_bin2base64(out, sizeof bufs[0], bin, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return out;
}

int main(void) {
  /* Must come before the other libsodium calls. Only a negative result is failure; 1 means it was
     already initialised. */
  if (sodium_init() < 0) return 1;
  unsigned char key[32], wrapping[32], nonce[24];
  fill(key, 32, 0x00);
  fill(wrapping, 32, 0x80);
  fill(nonce, 24, 0x40);

  printf("{\n");
  /* WrappedKey */
  unsigned char box[48];
  /* The output is the 32 key bytes plus a 16-byte authentication tag, hence 48. */
  crypto_secretbox_easy(box, key, 32, nonce, wrapping);
  printf("  \"wrappedKey\": {\"key\": \"%s\", \"wrappingKey\": \"%s\", \"text\": \"v1.%s.%s\"},\n", b64(key, 32),
         b64(wrapping, 32), b64(nonce, 24), b64(box, 48));

  /* EncryptedJson */
  const char *json = "{\"name\":\"Caf\xc3\xa9 \\u00e9\",\"n\":[1,2.5,null]}";
  /* Passed as additional data: it is authenticated but not encrypted, so decryption needs the same
     context. */
  const char *context = "cache:item:7d3b";
  size_t jl = strlen(json);
  unsigned char ct[256];
  unsigned long long ctl;
  /* Sets ctl to the plaintext length plus the 16-byte tag. ct and ctl are reused by the
     encryptions below, so each result has to be printed before the next call. */
  crypto_aead_xchacha20poly1305_ietf_encrypt(ct, &ctl, (const unsigned char *)json, jl, (const unsigned char *)context,
                                             strlen(context), NULL, nonce, key);
  printf("  \"encryptedJson\": {\"key\": \"%s\", \"context\": \"%s\", \"text\": \"v1.%s.%s\"},\n", b64(key, 32), context,
         b64(nonce, 24), b64(ct, (size_t)ctl));
  /* EncryptedJson whose plaintext is invalid UTF-8 and one that is not JSON */
  const unsigned char bad_utf8[] = {'"', 0xc3, 0x28, '"'};
  /* 0x28 is not a continuation byte, so 0xc3 is left incomplete. The ciphertext still
     authenticates, and a reader can fail only at the text decoding step. */
  crypto_aead_xchacha20poly1305_ietf_encrypt(ct, &ctl, bad_utf8, sizeof bad_utf8, (const unsigned char *)context,
                                             strlen(context), NULL, nonce, key);
  printf("  \"encryptedBadUtf8\": \"v1.%s.%s\",\n", b64(nonce, 24), b64(ct, (size_t)ctl));
  /* Decrypts to good UTF-8, but the unquoted name makes JSON parsing fail. */
  const char *not_json = "{name:1}";
  crypto_aead_xchacha20poly1305_ietf_encrypt(ct, &ctl, (const unsigned char *)not_json, strlen(not_json),
                                             (const unsigned char *)context, strlen(context), NULL, nonce, key);
  printf("  \"encryptedNotJson\": \"v1.%s.%s\",\n", b64(nonce, 24), b64(ct, (size_t)ctl));
  /* A UTF-8 byte order mark stands before an otherwise valid empty object. */
  const unsigned char bom_json[] = {0xef, 0xbb, 0xbf, '{', '}'};
  crypto_aead_xchacha20poly1305_ietf_encrypt(ct, &ctl, bom_json, sizeof bom_json, (const unsigned char *)context,
                                             strlen(context), NULL, nonce, key);
  printf("  \"encryptedBomJson\": \"v1.%s.%s\",\n", b64(nonce, 24), b64(ct, (size_t)ctl));

  /* SealedValue to a key pair made from a seed */
  unsigned char seed[32], pk[32], sk[32], sealed[32 + crypto_box_SEALBYTES];
  fill(seed, 32, 0x20);
  crypto_box_seed_keypair(pk, sk, seed);
  /* Sealing makes a fresh ephemeral key pair, so this text differs on every run although the
     recipient's pair is fixed by the seed. */
  crypto_box_seal(sealed, key, 32, pk);
  printf("  \"sealedValue\": {\"publicKey\": \"%s\", \"privateKey\": \"%s\", \"value\": \"%s\", \"text\": \"v1.%s\"},\n",
         b64(pk, 32), b64(sk, 32), b64(key, 32), b64(sealed, sizeof sealed));

  /* Argon2id: minimum limits, and the limits for new material */
  unsigned char salt[16], out[64];
  fill(salt, 16, 0x10);
  /* The page normalises "correct horse \ufb01le" (a ligature) to this NFKC form before hashing. */
  const char *password_nfkc = "correct horse file";
  /* One 64-byte hash supplies both keys: bytes 0 to 31 are printed as authKey and 32 to 63 as
     wrapKey. A failure, such as too little memory, exits with 1 and leaves the JSON unfinished. */
  if (crypto_pwhash(out, 64, password_nfkc, strlen(password_nfkc), salt, 1, 8192, crypto_pwhash_ALG_ARGON2ID13) != 0) return 1;
  /* The doubled backslash writes a JSON escape, so the reader gets the ligature while the hash was
     taken from the normalised form. */
  printf("  \"argon2idMin\": {\"password\": \"correct horse \\ufb01le\", \"salt\": \"%s\", \"opslimit\": 1, \"memlimit\": 8192, \"authKey\": \"%s\", \"wrapKey\": \"%s\"},\n",
         b64(salt, 16), b64(out, 32), b64(out + 32, 32));
  /* 67108864 bytes is 64 MiB. This overwrites out, which was already printed above. */
  if (crypto_pwhash(out, 64, password_nfkc, strlen(password_nfkc), salt, 3, 67108864, crypto_pwhash_ALG_ARGON2ID13) != 0) return 1;
  printf("  \"argon2idNew\": {\"password\": \"correct horse file\", \"salt\": \"%s\", \"opslimit\": 3, \"memlimit\": 67108864, \"authKey\": \"%s\", \"wrapKey\": \"%s\"},\n",
         b64(salt, 16), b64(out, 32), b64(out + 32, 32));

  /* Account signing key from a VMK */
  unsigned char vmk[32], sign_seed[32], sign_pk[32], sign_sk[64];
  fill(vmk, 32, 0xa0);
  /* The context must be exactly 8 bytes. Changing it or the subkey number 1 yields a different
     seed, and so a different key pair. */
  crypto_kdf_derive_from_key(sign_seed, 32, 1, "CorvSign", vmk);
  crypto_sign_seed_keypair(sign_pk, sign_sk, sign_seed);
  printf("  \"accountSign\": {\"vmk\": \"%s\", \"seed\": \"%s\", \"publicKey\": \"%s\"},\n", b64(vmk, 32),
         b64(sign_seed, 32), b64(sign_pk, 32));

  /* Framed signature: label "corvanith-token-v1", fields "dev-1" (text) and bytes 01 02 03 */
  const char *label = "corvanith-token-v1";
  unsigned char framed[256];
  size_t fl = 0;
  memcpy(framed, label, strlen(label));
  fl += strlen(label);
  /* A zero byte separates the label from the fields. */
  framed[fl++] = 0;
  const unsigned char f1[] = {'d', 'e', 'v', '-', '1'};
  const unsigned char f2[] = {1, 2, 3};
  /* Each field follows its length as four big-endian bytes, which keeps field boundaries
     unambiguous. Only the last byte is filled in, so this form suits fields under 256 bytes. The
     total is 18 + 1 + 4 + 5 + 4 + 3 = 35. */
  framed[fl++] = 0; framed[fl++] = 0; framed[fl++] = 0; framed[fl++] = sizeof f1;
  memcpy(framed + fl, f1, sizeof f1); fl += sizeof f1;
  framed[fl++] = 0; framed[fl++] = 0; framed[fl++] = 0; framed[fl++] = sizeof f2;
  memcpy(framed + fl, f2, sizeof f2); fl += sizeof f2;
  unsigned char sig[64];
  crypto_sign_detached(sig, NULL, framed, fl, sign_sk);
  printf("  \"framedSignature\": {\"secretKey\": \"%s\", \"publicKey\": \"%s\", \"label\": \"%s\", \"framed\": \"%s\", \"signature\": \"%s\"},\n",
         b64(sign_sk, 64), b64(sign_pk, 32), label, b64(framed, fl), b64(sig, 64));

  /* Secret stream: "hello " (MESSAGE) then "world" (FINAL) */
  crypto_secretstream_xchacha20poly1305_state st;
  /* Each chunk grows by 17 bytes, so 6 becomes 23 and 5 becomes 22. */
  unsigned char header[24], c1[6 + 17], c2[5 + 17];
  /* The header is random, so it and both chunks change on every run; a reader needs it to start
     decrypting. */
  crypto_secretstream_xchacha20poly1305_init_push(&st, header, key);
  crypto_secretstream_xchacha20poly1305_push(&st, c1, NULL, (const unsigned char *)"hello ", 6, NULL, 0,
                                             crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
  /* Each push advances the state, so the chunks decrypt only in this order. The FINAL tag lets a
     reader tell a complete stream from a truncated one. */
  crypto_secretstream_xchacha20poly1305_push(&st, c2, NULL, (const unsigned char *)"world", 5, NULL, 0,
                                             crypto_secretstream_xchacha20poly1305_TAG_FINAL);
  printf("  \"fileStream\": {\"key\": \"%s\", \"header\": \"%s\", \"chunks\": [\"%s\", \"%s\"], \"plain\": [\"hello \", \"world\"]}\n",
         b64(key, 32), b64(header, 24), b64(c1, sizeof c1), b64(c2, sizeof c2));
  printf("}\n");
  return 0;
}
