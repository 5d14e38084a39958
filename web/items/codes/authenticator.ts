import type { ImportedAccount } from "./google-export";
import { parseOtpauth } from "./otpauth";

/** What a code row needs of a vault item. */
export interface CodeItem<V extends CodeValue = CodeValue> {
  id: string;
  folderId: string;
  value: V;
  error?: string;
}

export interface CodeValue {
  title?: string;
  fields?: Record<string, string>;
  totp?: string;
}

export interface CodeRow<V extends CodeValue = CodeValue> {
  id: string;
  folderId: string;
  value: V;
  name: string;
  account: string;
  valid: boolean;
}

const collator = new Intl.Collator();

/** One row per readable item holding a key, sorted by name, account, id. */
export function authenticatorRows<V extends CodeValue>(items: Iterable<CodeItem<V>>): CodeRow<V>[] {
  const rows: CodeRow<V>[] = [];
  for (const item of items) {
    if (item.error === "unreadable" || typeof item.value.totp !== "string") continue;
    let issuer = "";
    let linkAccount = "";
    let valid = true;
    try {
      ({ issuer, account: linkAccount } = parseOtpauth(item.value.totp));
    } catch {
      valid = false;
    }
    rows.push({
      id: item.id,
      folderId: item.folderId,
      value: item.value,
      name: nonEmpty(item.value.title) ?? nonEmpty(issuer) ?? "(untitled)",
      account: nonEmpty(item.value.fields?.["username"]) ?? linkAccount,
      valid,
    });
  }
  return rows.sort(
    (a, b) => collator.compare(a.name, b.name) || collator.compare(a.account, b.account) || collator.compare(a.id, b.id),
  );
}

function nonEmpty(text: string | undefined): string | undefined {
  return typeof text === "string" && text !== "" ? text : undefined;
}

export interface AuthenticatorLogin {
  v: 2;
  type: "login";
  title: string;
  fields: Record<string, string>;
  totp: string;
}

/** A new login holding an imported code; the caller normalises it. */
export function authenticatorItem(account: ImportedAccount, title = ""): AuthenticatorLogin {
  const chosen = [...title.trim()].slice(0, 200).join("");
  return {
    v: 2,
    type: "login",
    title: nonEmpty(chosen) ?? nonEmpty(account.issuer) ?? nonEmpty(account.account) ?? "Authenticator",
    fields: account.account !== "" ? { username: account.account } : {},
    totp: account.uri,
  };
}
