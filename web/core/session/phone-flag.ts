// Whether the service offers unlocking by phone, as GET /api/me tells; nothing is stored when it
// does not answer in time.
import type { HttpClient } from "../../service";
import type { CoreKernel } from "../kernel";
import { LOCAL, isObject } from "../store-keys";
import { withDeadline } from "../with-deadline";

export function phoneUnlockOffered(me: unknown): boolean {
  if (!isObject(me) || !isObject(me.phoneSignin)) return false;
  const phone = me.phoneSignin;
  if (phone.mode === "off") return false;
  return !(isObject(phone.policy) && phone.policy.phoneUsable === false);
}

export async function refreshPhoneUnlock(kernel: CoreKernel, http: HttpClient): Promise<void> {
  let me: unknown;
  try {
    me = await withDeadline(http.get("/api/me"));
  } catch {
    return;
  }
  await kernel.local.set({ [LOCAL.phoneUnlock]: phoneUnlockOffered(me) });
}
