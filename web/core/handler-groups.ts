// The core's own message types, group by group. Adding a group: one module under handlers/ and one
// line in this list; the table and the core object's methods follow from it.
import type { CoreHandler } from "./handler-group";
import type { CoreKernel } from "./kernel";
import { accountHandlers } from "./handlers/account";
import { extensionHandlers } from "./handlers/extension";
import { phoneSignInHandlers } from "./handlers/phone-sign-in";
import { phoneUnlockHandlers } from "./handlers/phone-unlock";
import { pinHandlers } from "./handlers/pin";
import { signInHandlers } from "./handlers/sign-in";
import { unitHandlers } from "./handlers/units";
import { unlockHandlers } from "./handlers/unlock";
import { passwordsReadHandlers } from "./handlers/passwords-read";
import { passwordsWriteHandlers } from "./handlers/passwords-write";
import { codesHandlers } from "./handlers/codes";
import { fieldUseHandlers } from "./handlers/field-use";
import { generateHandlers } from "./handlers/generate";
import { receive } from "./clips/receive";
import { settleMoves } from "./passwords/pending-moves";

export const CORE_HANDLER_GROUPS = [
  accountHandlers,
  signInHandlers,
  phoneSignInHandlers,
  unlockHandlers,
  phoneUnlockHandlers,
  pinHandlers,
  unitHandlers,
  passwordsReadHandlers,
  passwordsWriteHandlers,
  fieldUseHandlers,
  generateHandlers,
  codesHandlers,
  extensionHandlers,
] as const;

type UnionToIntersection<U> = (U extends unknown ? (whole: U) => void : never) extends (whole: infer I) => void ? I : never;
type AllHandlers = UnionToIntersection<(typeof CORE_HANDLER_GROUPS)[number]>;

/** The core object's method for each message type: the message's argument fields as one object. */
export type CoreMethods = {
  [Type in keyof AllHandlers]: AllHandlers[Type] extends CoreHandler<infer Answer>
    ? (args?: Record<string, unknown>) => Promise<Answer>
    : never;
};

/** Steps run once when a core is made, for groups that give the kernel an operation (say `receive`). */
export const CORE_SETUP: readonly ((kernel: CoreKernel) => void)[] = [
  (kernel) => {
    kernel.vaultChanged = () => settleMoves(kernel);
  },
  (kernel) => {
    kernel.receive = () => receive(kernel);
  },
];
