import { describe, expect, it } from "vitest";
import { blankItem, itemTemplates, templateFor, templateGroups } from "./templates";

/** The table as the screens show it: type, group, label, then key/label/kind of every field. */
const notes = "notes/Notes/multiline";
const table: [string, string | undefined, string, string[]][] = [
  ["login", "Common", "Password / login", ["username/Username or email/text", "password/Password/secret", notes]],
  ["bank", "Common", "Bank account", ["bank/Bank/text", "holder/Account holder/text", "number/Account number/secret", "branch/Branch code/text", "accountType/Account type/text", notes]],
  ["card", "Common", "Card", ["holder/Name on card/text", "number/Card number/secret", "expiry/Expiry (MM/YY)/text", "cvv/CVV/secret", "pin/PIN/secret", notes]],
  ["insurance", "Money and insurance", "Insurance policy", ["insurer/Insurer/text", "policy/Policy number/text", "cover/What it covers/text", "phone/Claims phone number/text", notes]],
  ["crypto", "Money and insurance", "Crypto wallet", ["wallet/Wallet/text", "where/Where the wallet or device is/text", "phrase/Recovery phrase/secret", notes]],
  ["medical", "Health", "Medical / medication", ["person/Who/text", "condition/Condition or allergy/text", "medication/Medication/text", "dosage/Dosage and times/text", "doctor/Doctor/text", "doctorPhone/Doctor's phone/text", notes]],
  ["contact", "People", "Contact", ["name/Name/text", "relationship/Who they are (attorney, accountant, …)/text", "phone/Phone/text", "email/Email/text", "address/Address/multiline", notes]],
  ["identity", "Common", "Identity document", ["person/Whose/text", "document/Document (ID, passport, birth certificate, …)/text", "number/Number/text", "expires/Expires/date", "original/Where the original is kept/text", notes]],
  ["licence", "Identity and licences", "Licence (driver's, firearm, boat, …)", ["person/Whose/text", "licence/Kind of licence (driver's, firearm, boat, pilot, …)/text", "number/Licence number/text", "issuedBy/Issued by/text", "issued/Issued/date", "expires/Expires/date", "original/Where the original is kept/text", notes]],
  ["certificate", "Identity and licences", "Certificate", ["person/Whose/text", "certificate/Certificate (qualification, marriage, vaccination, …)/text", "number/Certificate number/text", "issuedBy/Issued by/text", "issued/Issued/date", "expires/Expires (if it does)/date", "original/Where the original is kept/text", notes]],
  ["will", "Legacy and wishes", "Where my will is", ["where/Where the signed original is/multiline", "executor/Executor/text", "attorney/Attorney/text", "attorneyPhone/Attorney's phone/text", notes]],
  ["legal", "Legacy and wishes", "Legal document (power of attorney, affidavit, deed, …)", ["document/Document (power of attorney, living will, affidavit, deed, …)/text", "person/Whose / about/text", "signed/Signed on/date", "expires/Expires or is reviewed by (if it does)/date", "attorney/Attorney or witness/text", "attorneyPhone/Attorney's phone/text", "original/Where the signed original is kept/text", notes]],
  ["letter", "Legacy and wishes", "Letter to a loved one", ["to/To/text", "letter/Letter/multiline"]],
  ["note", "Common", "Note", [notes]],
  ["document", undefined, "Document", []],
  ["checklist", undefined, "Checklist progress", []],
];

describe("record templates", () => {
  it("hold the sixteen templates exactly", () => {
    expect(itemTemplates.map((t) => [t.type, t.group, t.label, t.fields.map((f) => `${f.key}/${f.label}/${f.kind}`)])).toEqual(table);
  });

  it("use one ellipsis character and plain apostrophes", () => {
    const labels = itemTemplates.flatMap((t) => [t.label, ...t.fields.map((f) => f.label)]).join("\n");
    expect(labels).not.toMatch(/\.\.\.|[\u2018\u2019]/u);
    expect(labels.match(/\u2026/gu)).toHaveLength(7);
  });

  it("mark only document and checklist hidden, and warn only about crypto wallets", () => {
    expect(itemTemplates.filter((t) => t.hidden).map((t) => t.type)).toEqual(["document", "checklist"]);
    expect(itemTemplates.filter((t) => t.warning !== undefined).map((t) => [t.type, t.warning])).toEqual([
      [
        "crypto",
        "Anyone who reads a recovery phrase can take the coins. It is stored encrypted here, but think about whether the people who might unlock this vault should see it.",
      ],
    ]);
  });

  it("group the visible templates in heading order without empty groups", () => {
    expect(templateGroups().map((g) => [g.label, g.templates.map((t) => t.type)])).toEqual([
      ["Common", ["login", "bank", "card", "identity", "note"]],
      ["Identity and licences", ["licence", "certificate"]],
      ["Money and insurance", ["insurance", "crypto"]],
      ["Health", ["medical"]],
      ["People", ["contact"]],
      ["Legacy and wishes", ["will", "legal", "letter"]],
    ]);
  });

  it.each([
    ["document", "document"],
    ["card", "card"],
    ["", "note"],
    ["passport", "note"],
    ["constructor", "note"],
  ])("finds the template of %j", (type, expected) => {
    expect(templateFor(type).type).toBe(expected);
  });

  it("makes blank items with every template field empty", () => {
    expect(blankItem("card")).toEqual({
      v: 2,
      type: "card",
      title: "",
      fields: { holder: "", number: "", expiry: "", cvv: "", pin: "", notes: "" },
      attachments: [],
      favourite: false,
      uris: [],
      custom: [],
      history: [],
      passkeys: [],
      updatedAt: "",
    });
    expect(blankItem("passport")).toMatchObject({ type: "note", fields: { notes: "" } });
    expect(blankItem("document")).toMatchObject({ type: "document", fields: {} });
  });
});
