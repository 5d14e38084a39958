// The sync-service client: request layer, error type, client kinds and bearer tokens.
export { ApiError, isApiError } from "./api-error";
export { apiRequest, type ApiAnswer } from "./api-request";
export type { CredentialsMode, FetchAnswer, FetchFn, FetchRequest, HttpMethod } from "./fetch-types";
export {
  authenticatedClient,
  cookieSessionClient,
  createHttpClient,
  plainClient,
  type HttpClient,
  type HttpClientOptions,
  type TokenAuthority,
} from "./http-client";
export { createTokenAuth, type TokenAuth, type TokenAuthOptions } from "./token-auth";
export { createTokenHolders, type TokenHolders } from "./token-holders";
export type { TokenSet } from "./token-set";
