import type { ItemValue } from "./item-value";
import { normaliseItem } from "./normalise";

export type TemplateFieldKind = "text" | "secret" | "multiline" | "date";

export interface TemplateField {
  key: string;
  label: string;
  kind: TemplateFieldKind;
}

export interface ItemTemplate {
  type: string;
  group?: string;
  label: string;
  warning?: string;
  hidden?: true;
  fields: readonly TemplateField[];
}

export const templateGroupLabels = [
  "Common",
  "Identity and licences",
  "Money and insurance",
  "Health",
  "People",
  "Legacy and wishes",
  "Other",
] as const;

const text = (key: string, label: string): TemplateField => ({ key, label, kind: "text" });
const secret = (key: string, label: string): TemplateField => ({ key, label, kind: "secret" });
const multiline = (key: string, label: string): TemplateField => ({ key, label, kind: "multiline" });
const date = (key: string, label: string): TemplateField => ({ key, label, kind: "date" });
const notes = multiline("notes", "Notes");

/** The sixteen record templates; document and checklist progress are made only by the program. */
export const itemTemplates: readonly ItemTemplate[] = [
  {
    type: "login",
    group: "Common",
    label: "Password / login",
    fields: [text("username", "Username or email"), secret("password", "Password"), notes],
  },
  {
    type: "bank",
    group: "Common",
    label: "Bank account",
    fields: [
      text("bank", "Bank"),
      text("holder", "Account holder"),
      secret("number", "Account number"),
      text("branch", "Branch code"),
      text("accountType", "Account type"),
      notes,
    ],
  },
  {
    type: "card",
    group: "Common",
    label: "Card",
    fields: [
      text("holder", "Name on card"),
      secret("number", "Card number"),
      text("expiry", "Expiry (MM/YY)"),
      secret("cvv", "CVV"),
      secret("pin", "PIN"),
      notes,
    ],
  },
  {
    type: "insurance",
    group: "Money and insurance",
    label: "Insurance policy",
    fields: [
      text("insurer", "Insurer"),
      text("policy", "Policy number"),
      text("cover", "What it covers"),
      text("phone", "Claims phone number"),
      notes,
    ],
  },
  {
    type: "crypto",
    group: "Money and insurance",
    label: "Crypto wallet",
    warning:
      "Anyone who reads a recovery phrase can take the coins. It is stored encrypted here, but think about whether the people who might unlock this vault should see it.",
    fields: [text("wallet", "Wallet"), text("where", "Where the wallet or device is"), secret("phrase", "Recovery phrase"), notes],
  },
  {
    type: "medical",
    group: "Health",
    label: "Medical / medication",
    fields: [
      text("person", "Who"),
      text("condition", "Condition or allergy"),
      text("medication", "Medication"),
      text("dosage", "Dosage and times"),
      text("doctor", "Doctor"),
      text("doctorPhone", "Doctor's phone"),
      notes,
    ],
  },
  {
    type: "contact",
    group: "People",
    label: "Contact",
    fields: [
      text("name", "Name"),
      text("relationship", "Who they are (attorney, accountant, \u2026)"),
      text("phone", "Phone"),
      text("email", "Email"),
      multiline("address", "Address"),
      notes,
    ],
  },
  {
    type: "identity",
    group: "Common",
    label: "Identity document",
    fields: [
      text("person", "Whose"),
      text("document", "Document (ID, passport, birth certificate, \u2026)"),
      text("number", "Number"),
      date("expires", "Expires"),
      text("original", "Where the original is kept"),
      notes,
    ],
  },
  {
    type: "licence",
    group: "Identity and licences",
    label: "Licence (driver's, firearm, boat, \u2026)",
    fields: [
      text("person", "Whose"),
      text("licence", "Kind of licence (driver's, firearm, boat, pilot, \u2026)"),
      text("number", "Licence number"),
      text("issuedBy", "Issued by"),
      date("issued", "Issued"),
      date("expires", "Expires"),
      text("original", "Where the original is kept"),
      notes,
    ],
  },
  {
    type: "certificate",
    group: "Identity and licences",
    label: "Certificate",
    fields: [
      text("person", "Whose"),
      text("certificate", "Certificate (qualification, marriage, vaccination, \u2026)"),
      text("number", "Certificate number"),
      text("issuedBy", "Issued by"),
      date("issued", "Issued"),
      date("expires", "Expires (if it does)"),
      text("original", "Where the original is kept"),
      notes,
    ],
  },
  {
    type: "will",
    group: "Legacy and wishes",
    label: "Where my will is",
    fields: [
      multiline("where", "Where the signed original is"),
      text("executor", "Executor"),
      text("attorney", "Attorney"),
      text("attorneyPhone", "Attorney's phone"),
      notes,
    ],
  },
  {
    type: "legal",
    group: "Legacy and wishes",
    label: "Legal document (power of attorney, affidavit, deed, \u2026)",
    fields: [
      text("document", "Document (power of attorney, living will, affidavit, deed, \u2026)"),
      text("person", "Whose / about"),
      date("signed", "Signed on"),
      date("expires", "Expires or is reviewed by (if it does)"),
      text("attorney", "Attorney or witness"),
      text("attorneyPhone", "Attorney's phone"),
      text("original", "Where the signed original is kept"),
      notes,
    ],
  },
  {
    type: "letter",
    group: "Legacy and wishes",
    label: "Letter to a loved one",
    fields: [text("to", "To"), multiline("letter", "Letter")],
  },
  { type: "note", group: "Common", label: "Note", fields: [notes] },
  { type: "document", label: "Document", hidden: true, fields: [] },
  { type: "checklist", label: "Checklist progress", hidden: true, fields: [] },
];

export interface TemplateGroup {
  label: string;
  templates: ItemTemplate[];
}

/** The visible templates under their headings, in heading order, leaving out empty headings. */
export function templateGroups(): TemplateGroup[] {
  return templateGroupLabels
    .map((label) => ({
      label,
      templates: itemTemplates.filter((t) => t.hidden !== true && (t.group ?? "Other") === label),
    }))
    .filter((group) => group.templates.length > 0);
}

const noteTemplate = itemTemplates.find((t) => t.type === "note")!;

/** The template of a type; any type outside the table reads as a note. */
export function templateFor(type: string): ItemTemplate {
  return itemTemplates.find((t) => t.type === type) ?? noteTemplate;
}

/** A new, empty version-2 value of the type's template. */
export function blankItem(type: string): ItemValue {
  const template = templateFor(type);
  return normaliseItem({
    v: 2,
    type: template.type,
    title: "",
    fields: Object.fromEntries(template.fields.map((f) => [f.key, ""])),
    attachments: [],
  }) as ItemValue;
}
