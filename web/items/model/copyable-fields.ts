import { totpNow } from "../codes/totp";
import { isCurrent, type AnyItemValue } from "./item-value";

export interface CopyableField {
  field: string;
  label: string;
  secret?: boolean;
}

/** The fields that may leave the vault (copied, typed or sent), in the order they are offered. */
export function copyableFields(value: AnyItemValue, options: { fillOnly?: boolean } = {}): CopyableField[] {
  const fillOnly = options.fillOnly === true;
  const out: CopyableField[] = [];
  if (fieldText(value, "username") !== "") out.push({ field: "username", label: "Username" });
  if (fieldText(value, "password") !== "" && !fillOnly) out.push({ field: "password", label: "Password", secret: true });
  if (isCurrent(value) && value.totp !== undefined) out.push({ field: "totp", label: "One-time code" });
  if (isCurrent(value)) {
    value.custom.forEach((custom, i) => {
      if (custom.value === "" || (fillOnly && custom.hidden)) return;
      out.push({ field: `custom:${i}`, label: custom.name || `Field ${i + 1}`, secret: custom.hidden });
    });
  }
  return out;
}

const customIndex = /^custom:(\d+)$/u;

/** The text of one field at a time; "totp" is the code current at `now`. */
export function fieldValue(value: AnyItemValue, field: string, now: number): string {
  if (field === "totp") return isCurrent(value) && value.totp !== undefined ? totpNow(value.totp, now).code : "";
  if (field.startsWith("custom:")) {
    const index = customIndex.exec(field)?.[1];
    const custom = isCurrent(value) && index !== undefined ? value.custom[Number(index)] : undefined;
    return custom?.value ?? "";
  }
  return fieldText(value, field);
}

function fieldText(value: AnyItemValue, key: string): string {
  return Object.hasOwn(value.fields, key) ? value.fields[key]! : "";
}
