// Values shared between rebuilds of one unlock (memoised decryptions) are frozen, so a caller that
// changes one by mistake fails loudly instead of changing what every later reader sees.
export function deepFreeze<T>(value: T): T {
  if (typeof value !== "object" || value === null || Object.isFrozen(value)) return value;
  for (const member of Object.values(value)) deepFreeze(member);
  return Object.freeze(value);
}
