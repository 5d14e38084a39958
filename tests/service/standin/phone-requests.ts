// Requests waiting for the user's phone: phone sign-in (bound to the password step's session),
// password-free sign-in (bound to a cookie of its own) and phone unlock (bound to the device and its
// refresh token). The phone approves with a signature of its device key and, for the last two, the
// vault master key sealed to the request key; a wrong number picked on the phone denies the request.
import { randomBytes, randomInt } from "node:crypto";
import { decodeB64u } from "./b64u";
import { fail } from "./errors";
import { verifyFrame } from "./framing";
import { SIGN_IN_APPROVAL_LABEL } from "./labels";
import type { ServiceState } from "./state";

export type PhoneRequestKind = "sign-in" | "free" | "unlock";
export type PhoneRequestStatus = "pending" | "approved" | "denied" | "cancelled" | "expired";

export const PHONE_REQUEST_LIFETIME_MS = 120_000;
export const PHONE_BINDING_COOKIE = "corvanith_phone";

export interface PhoneRequest {
  id: string;
  kind: PhoneRequestKind;
  // undefined for a password-free request naming an address without an account: it never ends well.
  userId: string | undefined;
  sessionId?: string;
  binding?: string;
  deviceId?: string;
  requestPublicKey: string;
  platform: string;
  name: string;
  number: number | undefined;
  expiresAt: number;
  state: "pending" | "approved" | "denied" | "cancelled";
  sealedVmk?: string;
}

export interface Approval {
  requestId: string;
  phoneDeviceId: string;
  // Signature of the phone's device key over the approval label, its id, the request id and key.
  signature: string;
  pickedNumber?: number;
  sealedVmk?: string;
}

export class PhoneRequests {
  private readonly requests = new Map<string, PhoneRequest>();

  constructor(private readonly state: ServiceState) {}

  open(fields: Omit<PhoneRequest, "id" | "number" | "expiresAt" | "state">): PhoneRequest {
    const request: PhoneRequest = {
      ...fields,
      id: this.state.newId(),
      number: fields.kind === "unlock" ? undefined : randomInt(10, 100),
      expiresAt: this.state.clock.now() + PHONE_REQUEST_LIFETIME_MS,
      state: "pending",
    };
    this.requests.set(request.id, request);
    return request;
  }

  find(id: string): PhoneRequest | undefined {
    return this.requests.get(id);
  }

  get(id: string, kind: PhoneRequestKind): PhoneRequest | undefined {
    const request = this.requests.get(id);
    return request?.kind === kind ? request : undefined;
  }

  status(request: PhoneRequest): PhoneRequestStatus {
    if (request.state === "pending" && request.expiresAt <= this.state.clock.now()) return "expired";
    return request.state;
  }

  // The requests of the account that its phone would show now.
  pendingFor(userId: string): PhoneRequest[] {
    return [...this.requests.values()].filter((r) => r.userId === userId && this.status(r) === "pending");
  }

  cancel(request: PhoneRequest): void {
    if (this.status(request) === "pending") request.state = "cancelled";
  }

  deny(requestId: string): void {
    const request = this.requests.get(requestId);
    if (!request) throw new Error(`no phone request ${requestId}`);
    if (this.status(request) === "pending") request.state = "denied";
  }

  async approve(approval: Approval): Promise<PhoneRequestStatus> {
    const request = this.requests.get(approval.requestId);
    if (!request) fail(404, "not_found");
    const phone = this.state.devices.get(approval.phoneDeviceId);
    if (!phone || phone.revokedAt !== null || phone.userId !== request.userId) fail(403, "not_your_request");
    const signed = await verifyFrame(phone.signPublicKey, approval.signature, SIGN_IN_APPROVAL_LABEL, [
      phone.id,
      request.id,
      decodeB64u(request.requestPublicKey)!,
    ]);
    if (!signed) fail(400, "bad_signature");
    if (this.status(request) !== "pending") return this.status(request);
    if (request.number !== undefined && approval.pickedNumber !== request.number) {
      request.state = "denied";
      return "denied";
    }
    if (request.kind !== "sign-in") {
      if (approval.sealedVmk === undefined) fail(400, "bad_request", { field: "sealedVmk", why: "missing" });
      request.sealedVmk = approval.sealedVmk;
    }
    request.state = "approved";
    return "approved";
  }
}

export function phoneRequests(state: ServiceState): PhoneRequests {
  return state.extension("phone", () => new PhoneRequests(state));
}

export function newBinding(): string {
  return randomBytes(32).toString("base64url");
}
