// The token set as the service answers it: the two tokens and whatever else it adds, kept whole.
export interface TokenSet {
  accessToken?: string;
  refreshToken?: string;
  [field: string]: unknown;
}

export function copyTokenSet(set: TokenSet): TokenSet {
  return structuredClone(set);
}

// A usable answer of the renewal: an object holding both tokens as text.
export function isTokenAnswer(value: unknown): value is TokenSet & { accessToken: string; refreshToken: string } {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const set = value as Record<string, unknown>;
  return typeof set.accessToken === "string" && typeof set.refreshToken === "string";
}
