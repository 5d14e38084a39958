// The fetch operation the request layer calls: the shell's HTTP fetch on the desktop, a wrapper of
// Node's fetch in tests. Only what the request layer uses is named here.
export type HttpMethod = "GET" | "POST" | "PUT" | "DELETE";

export type CredentialsMode = "same-origin" | "include" | "omit";

export interface FetchRequest {
  method: HttpMethod;
  headers: Record<string, string>;
  credentials: CredentialsMode;
  body?: string | Uint8Array;
}

export interface FetchAnswer {
  status: number;
  headers: { get(name: string): string | null };
  arrayBuffer(): Promise<ArrayBuffer>;
}

export type FetchFn = (url: string, request: FetchRequest) => Promise<FetchAnswer>;
