// The real-core page's service requests, carried by the test process to the stand-in sync service
// the way the program's shell carries the page's fetch: outside the page, so the page's policy and
// origin play no part, and with the shell's cookie rules (tests/service/node-fetch). Bodies cross
// the binding as byte lists.
import type { FetchRequest } from "../../../web/service";
import type { TestFetch } from "../../service/node-fetch";

export type CarriedRequest = Omit<FetchRequest, "body"> & { body?: string | number[] };
export interface CarriedAnswer {
  status: number;
  headers: [string, string][];
  body: number[];
}

export function carryFetch(fetch: TestFetch) {
  return async (url: string, { body, ...request }: CarriedRequest): Promise<CarriedAnswer> => {
    const answer = await fetch(url, body === undefined ? request : { ...request, body: typeof body === "string" ? body : Uint8Array.from(body) });
    // The test fetch answers with Node's own response, whose headers can be listed.
    const headers = (answer as Response).headers;
    return { status: answer.status, headers: [...headers], body: Array.from(new Uint8Array(await answer.arrayBuffer())) };
  };
}
