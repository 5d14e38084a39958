// The bearer-token authority: hands out the authorization header and renews the token set on
// demand with a nonce signed by this device. Concurrent renewals are one renewal.
import { ApiError } from "../http/api-error";
import { apiRequest } from "../http/api-request";
import type { FetchFn } from "../http/fetch-types";
import type { TokenAuthority } from "../http/http-client";
import { signTokenRefresh, type DeviceKeys } from "./token-signature";
import { copyTokenSet, isTokenAnswer, type TokenSet } from "./token-set";

export interface TokenAuthOptions {
  base?: string;
  fetch: FetchFn;
  deviceId: string;
  device: DeviceKeys;
  tokens: TokenSet;
  onTokens?: (tokens: TokenSet) => Promise<void>;
  // Reads the stored token set. When given, it is read before each renewal: the renewal spends the
  // stored refresh token (another holder may have renewed and stored a newer set meanwhile) rather
  // than one the service has already rotated away (and refuses).
  readTokens?: () => Promise<TokenSet | null | undefined>;
}

export interface TokenAuth extends TokenAuthority {
  readonly tokens: TokenSet;
}

function refused(error: unknown): boolean {
  return error instanceof ApiError && error.status === 401;
}

export function createTokenAuth(options: TokenAuthOptions): TokenAuth {
  const { fetch, deviceId, device } = options;
  const base = options.base ?? "";
  const onTokens = options.onTokens ?? (async () => {});
  let current = copyTokenSet(options.tokens);
  let pending: Promise<boolean> | undefined;

  // The refresh token to spend: a newer one stored meanwhile by another holder, else our own. The
  // taken-over set is not put in use before the renewal succeeds: a 401 for our old access token
  // that comes back meanwhile must still see the old header and join this renewal, rather than
  // repeat at once with a stored access token that may have run out as well.
  const refreshTokenToSpend = async (): Promise<string | undefined> => {
    if (!options.readTokens) return current.refreshToken;
    const stored = await options.readTokens();
    if (stored && typeof stored.refreshToken === "string") return stored.refreshToken;
    return current.refreshToken;
  };

  const renew = async (): Promise<boolean> => {
    // Still renewed afterwards: the stored access token may have run out as well.
    const refreshToken = await refreshTokenToSpend();
    let nonceAnswer: unknown;
    try {
      nonceAnswer = await apiRequest(fetch, `${base}/api/token/nonce`, "POST", {}, { deviceId });
    } catch (error) {
      if (refused(error)) return false;
      throw error;
    }
    // A page of a proxy or portal instead of the service's answer: as good as no answer.
    const nonce = (nonceAnswer as { nonce?: unknown } | null)?.nonce;
    if (typeof nonce !== "string") throw new ApiError(0, "offline");
    const signature = await signTokenRefresh(device, deviceId, nonce);
    let next: unknown;
    try {
      next = await apiRequest(fetch, `${base}/api/token/refresh`, "POST", {}, {
        deviceId,
        refreshToken,
        nonce,
        signature,
      });
    } catch (error) {
      if (refused(error)) return false;
      throw error;
    }
    if (!isTokenAnswer(next)) throw new ApiError(0, "offline");
    current = copyTokenSet(next);
    await onTokens(copyTokenSet(next));
    return true;
  };

  return {
    headers: (): Record<string, string> =>
      typeof current.accessToken === "string" && current.accessToken !== ""
        ? { authorization: `Bearer ${current.accessToken}` }
        : {},
    refresh: () => {
      pending ??= renew().finally(() => {
        pending = undefined;
      });
      return pending;
    },
    get tokens() {
      return copyTokenSet(current);
    },
  };
}
