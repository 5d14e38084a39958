// Code lists for the Codes tab tests.
import type { AuthListAnswer, CodeList, CodeRow } from "../../../web/core";

export function codeRow(id: string, over: Partial<CodeRow> = {}): CodeRow {
  return { id, folderId: "work", name: id, account: "", favourite: false, code: "123456", remaining: 30, period: 30, valid: true, ...over };
}

export function codeFolder(id: string, name: string, over: Partial<CodeList> = {}): CodeList {
  return { id, name, parentId: null, vaultId: "codes-vault", canEdit: true, ...over };
}

export function codeList(rows: CodeRow[], folders: CodeList[] = [codeFolder("work", "Work"), codeFolder("home", "Home")]): AuthListAnswer {
  return { rows, folders, homeId: "work", vaultId: "codes-vault" };
}

/** A small list with one of everything a card can show. */
export const sampleList = (): AuthListAnswer =>
  codeList([
    codeRow("github", { name: "GitHub", account: "me@example.com", favourite: true, code: "492039", remaining: 17 }),
    codeRow("bank", { name: "Bank", account: "Savings", favourite: true, code: "1234567", remaining: 4, folderId: "home" }),
    codeRow("old", { name: "Old server", favourite: true, code: "", remaining: 0, valid: false }),
  ]);
