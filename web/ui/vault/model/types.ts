// The shapes of the core's answers that the Vault tab reads: the documents logic's own types, and
// the small answers it does not name.
export type { RecordDetail, RecordField, RecordFile, TreeFolder, TreeItem, TreeVault, VaultTree } from "../../../documents";
export type { Attachment, CustomField } from "../../../items";
export type { UnitRow } from "../../settings";
export type { CodeAnswer, CopyAnswer } from "../../passwords/types";
