// HTTP clients over apiRequest: a base origin, a credentials mode and, for the authenticated
// client, a bearer-token authority that is asked to renew once when the service answers 401.
import { ApiError } from "./api-error";
import { apiRequest, type ApiAnswer } from "./api-request";
import type { CredentialsMode, FetchFn, HttpMethod } from "./fetch-types";

export interface TokenAuthority {
  headers(): Record<string, string>;
  refresh(): Promise<boolean>;
}

export interface HttpClientOptions {
  base?: string;
  fetch: FetchFn;
  auth?: TokenAuthority;
  credentials?: CredentialsMode;
}

export interface HttpClient {
  get(path: string): Promise<ApiAnswer>;
  post(path: string, json?: unknown): Promise<ApiAnswer>;
  put(path: string, json: unknown): Promise<ApiAnswer>;
  putBytes(path: string, bytes: Uint8Array): Promise<ApiAnswer>;
  del(path: string): Promise<ApiAnswer>;
}

export function createHttpClient(options: HttpClientOptions): HttpClient {
  const { fetch, auth } = options;
  const base = options.base ?? "";
  const credentials = options.credentials ?? "same-origin";

  const request = async (method: HttpMethod, path: string, json?: unknown, bytes?: Uint8Array): Promise<ApiAnswer> => {
    const headers = auth ? auth.headers() : {};
    try {
      return await apiRequest(fetch, base + path, method, headers, json, credentials, bytes);
    } catch (error) {
      if (!(error instanceof ApiError) || error.status !== 401 || !auth || headers.authorization === undefined) throw error;
      // A 401 for a token that has been renewed since this request left shares that renewal.
      if (auth.headers().authorization === headers.authorization) {
        const renewed = await auth.refresh();
        if (!renewed) throw error.code === "device_revoked" ? error : new ApiError(401, "signed_out");
      }
      return apiRequest(fetch, base + path, method, auth.headers(), json, credentials, bytes);
    }
  };

  return {
    get: (path) => request("GET", path),
    post: (path, json = {}) => request("POST", path, json),
    put: (path, json) => request("PUT", path, json),
    putBytes: (path, bytes) => request("PUT", path, undefined, bytes),
    del: (path) => request("DELETE", path),
  };
}

// The three kinds of client the core builds.

// Sign-in steps: the service's session cookie is stored and sent back; never a bearer token.
export function cookieSessionClient(base: string, fetch: FetchFn): HttpClient {
  return createHttpClient({ base, fetch, credentials: "include" });
}

// Every call while signed in and unlocked: the bearer token, no cookie.
export function authenticatedClient(base: string, fetch: FetchFn, auth: TokenAuthority): HttpClient {
  return createHttpClient({ base, fetch, auth, credentials: "omit" });
}

// Calls that need neither: the salt check after a wrong unlock password, phone unlock.
export function plainClient(base: string, fetch: FetchFn): HttpClient {
  return createHttpClient({ base, fetch, credentials: "omit" });
}
