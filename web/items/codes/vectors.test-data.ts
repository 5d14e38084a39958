// Published vectors and small export-link fixtures the code tests read as data.

const ascii = (text: string) => new TextEncoder().encode(text);

/** RFC 6238 Appendix B: 8 digits, period 30, T0 = 0. */
export const rfc6238Keys = {
  SHA1: ascii("12345678901234567890"),
  SHA256: ascii("12345678901234567890123456789012"),
  SHA512: ascii("1234567890123456789012345678901234567890123456789012345678901234"),
} as const;

export const rfc6238: readonly { seconds: number; SHA1: string; SHA256: string; SHA512: string }[] = [
  { seconds: 59, SHA1: "94287082", SHA256: "46119246", SHA512: "90693936" },
  { seconds: 1111111109, SHA1: "07081804", SHA256: "68084774", SHA512: "25091201" },
  { seconds: 1111111111, SHA1: "14050471", SHA256: "67062674", SHA512: "99943326" },
  { seconds: 1234567890, SHA1: "89005924", SHA256: "91819424", SHA512: "93441116" },
  { seconds: 2000000000, SHA1: "69279037", SHA256: "90698825", SHA512: "38618901" },
  // The counter here (666666666) still fits 32 bits; T = 20000000000 is the RFC's far-future row.
  { seconds: 20000000000, SHA1: "65353130", SHA256: "77737706", SHA512: "47863826" },
];

/** RFC 4226 Appendix D: secret "12345678901234567890", counters 0 to 9, 6 digits. */
export const rfc4226 = ["755224", "287082", "359152", "969429", "338314", "254676", "287922", "162583", "399871", "520489"];

export const exportLinks = {
  /** Two time-based accounts (SHA1/6 "Example:alice@example.com", SHA256/8 "bob") and one counter-based entry; batch 0 of 1, id 1234567. */
  twoAccountsOneCounter:
    "otpauth-migration://offline?data=CkAKFDEyMzQ1Njc4OTAxMjM0NTY3ODkwEhlFeGFtcGxlOmFsaWNlQGV4YW1wbGUuY29tGgdFeGFtcGxlIAEoATACCi8KIAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gEgNib2IaACACKAIwAgoiCgpob3Rwc2VjcmV0Egdjb3VudGVyGgNPbGQgASgBMAE4BRABGAEgACiHrUs%3D",
  /** One SHA512 account "Zoë" of issuer "Bänk"; batch 1 of 2 with the negative id -1790941291 (a ten-byte varint). */
  negativeBatchId:
    "otpauth-migration://offline?data=ChoKBd6tvu8BEgRab8OrGgVCw6RuayADKAEwAhABGAIgASiVz4Gq%2Bf%2F%2F%2F%2F8B",
  /** The first link cut off inside its first entry. */
  truncated: "otpauth-migration://offline?data=CkAKFDEyMzQ1Njc4OTAxMjM0NTY3ODkwEhlFeGFt",
  /** The first link cut off after the key of its batch-size field. */
  truncatedVarint:
    "otpauth-migration://offline?data=CkAKFDEyMzQ1Njc4OTAxMjM0NTY3ODkwEhlFeGFtcGxlOmFsaWNlQGV4YW1wbGUuY29tGgdFeGFtcGxlIAEoATACCi8KIAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gEgNib2IaACACKAIwAgoiCgpob3Rwc2VjcmV0Egdjb3VudGVyGgNPbGQgASgBMAE4BRABGA%3D%3D",
  /** A batch id written as an eleven-byte varint. */
  elevenByteVarint: "otpauth-migration://offline?data=EAEo%2F%2F%2F%2F%2F%2F%2F%2F%2F%2F%2F%2F%2FwE%3D",
  /** A field of wire type 3. */
  badWireType: "otpauth-migration://offline?data=CwA%3D",
} as const;
