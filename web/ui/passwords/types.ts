// The shapes of the core's answers that these screens read: the core's own types, and the small
// answers it does not name.
export type { BrowseAnswer, BrowseFolder, ItemDetail, ItemRow, ListEntry, SendTarget } from "../../core";

export interface CodeAnswer {
  code: string;
  remaining: number;
  period: number;
}

export interface CopyAnswer {
  clearsIn: number;
}
