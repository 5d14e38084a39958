// A new password or passphrase under the organisation's policy.
import { generatePassphrase, generatePassword, type PasswordOptions } from "../../items";
import type { HandlerGroup } from "../handler-group";
import type { CoreKernel } from "../kernel";
import type { CoreMessage } from "../message";
import { ensureOpen } from "../session/ensure-open";
import { isObject } from "../store-keys";

export interface GenerateAnswer {
  value: string;
  policy: { minLength: number; minWords: number; requireClasses: string[] };
}

const CLASS_OPTIONS = ["lower", "upper", "digits", "symbols", "avoidLookAlikes"] as const;

async function generate(kernel: CoreKernel, message: CoreMessage): Promise<GenerateAnswer> {
  const { policy: tenant } = await ensureOpen(kernel);
  const policy = { minLength: tenant.minLength, minWords: tenant.minWords, requireClasses: [...tenant.requireClasses] };
  if (message.kind === "passphrase") {
    // Only the word count: the separator "-", no capitals and no added digit.
    const options = message.words === undefined ? {} : { words: message.words as number };
    return { value: (await generatePassphrase(options, policy)).passphrase, policy };
  }
  const options: PasswordOptions = {};
  if (message.length !== undefined) options.length = message.length as number;
  const classes = isObject(message.classes) ? message.classes : {};
  for (const name of CLASS_OPTIONS) if (typeof classes[name] === "boolean") options[name] = classes[name];
  return { value: (await generatePassword(options, policy)).password, policy };
}

export const generateHandlers = { generate } satisfies HandlerGroup;
