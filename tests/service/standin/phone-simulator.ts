// The user's phone: a device of the account (its own keys) holding the vault master key. It sees
// the account's pending requests, approves one by picking a number, denies one, or lets it expire.
import { encodeB64u } from "./b64u";
import type { AccountFixture, DeviceFixture } from "./fixture";
import { addDevice } from "./fixture";
import { signFrame } from "./framing";
import { SIGN_IN_APPROVAL_LABEL } from "./labels";
import { phoneRequests, type PhoneRequestKind, type PhoneRequestStatus } from "./phone-requests";
import type { StandIn } from "./server";
import { sodiumReady } from "./sodium";

export interface ShownRequest {
  id: string;
  kind: PhoneRequestKind;
  number: number | undefined;
  platform: string;
  name: string;
}

export class PhoneSimulator {
  private constructor(
    private readonly service: StandIn,
    private readonly account: AccountFixture,
    readonly phone: DeviceFixture,
  ) {}

  static async pair(service: StandIn, account: AccountFixture): Promise<PhoneSimulator> {
    return new PhoneSimulator(service, account, await addDevice(service, account, "phone"));
  }

  pending(): ShownRequest[] {
    return phoneRequests(this.service.state)
      .pendingFor(this.account.id)
      .map((r) => ({ id: r.id, kind: r.kind, number: r.number, platform: r.platform, name: r.name }));
  }

  // Approves the request; `pick` is the number the user taps (the right one unless told otherwise).
  async approve(requestId: string, pick?: number): Promise<PhoneRequestStatus> {
    const requests = phoneRequests(this.service.state);
    const request = requests.find(requestId);
    if (!request) throw new Error(`no phone request ${requestId}`);
    const sodium = await sodiumReady();
    const requestKey = Buffer.from(request.requestPublicKey, "base64url");
    const signature = await signFrame(this.phone.device.signKeyPair.privateKey, SIGN_IN_APPROVAL_LABEL, [
      this.phone.deviceId,
      request.id,
      requestKey,
    ]);
    const picked = pick ?? request.number;
    return requests.approve({
      requestId,
      phoneDeviceId: this.phone.deviceId,
      signature: encodeB64u(signature),
      ...(picked === undefined ? {} : { pickedNumber: picked }),
      ...(request.kind === "sign-in"
        ? {}
        : { sealedVmk: `v1.${encodeB64u(sodium.crypto_box_seal(this.account.vmk, requestKey))}` }),
    });
  }

  deny(requestId: string): void {
    phoneRequests(this.service.state).deny(requestId);
  }
}
