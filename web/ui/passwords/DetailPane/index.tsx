// The Passwords tab's detail pane: the open login, the edit form, or a hint.
import type { DetailProps, View } from "../../frame/screen-props";
import type { Run } from "../../frame/run";
import type { Detail } from "../detail";
import { selectedSentence } from "../model/drop";
import { ItemEdit } from "../ItemEdit";
import { ItemView } from "../ItemView";

export interface DetailPaneProps extends DetailProps {
  detail: Detail;
  busy: boolean;
  run: Run;
  setView(view: View): void;
  selectedCount: number;
  inFileFolder: boolean;
  syncCount: number;
  /** The open item's own load has ended and been drawn: `shown`, or failed. */
  onItemSettled(shown: boolean): void;
}

export function DetailPane({ detail, busy, run, setView, said, setSaid, copied, selectedCount, inFileFolder, syncCount, onItemSettled }: DetailPaneProps) {
  return (
    <section class="detail" aria-label="Details">
      {detail === null ? (
        <p class="muted">
          {inFileFolder
            ? "Files in this folder are listed in the middle."
            : selectedCount > 1
              ? selectedSentence(selectedCount)
              : "Pick a password to see or change it."}
        </p>
      ) : detail.view === "item" ? (
        <ItemView
          key={`${detail.id}:${syncCount}`}
          id={detail.id}
          busy={busy}
          run={run}
          setView={setView}
          said={said}
          copied={copied}
          onSettled={onItemSettled}
        />
      ) : (
        <ItemEdit key={detail.id ?? "new"} id={detail.id} startFolder={detail.folderId} busy={busy} run={run} setView={setView} />
      )}
    </section>
  );
}
