// One document of the folder: its name and size, its actions, and its earlier versions when unfolded.
import { useRef } from "preact/hooks";
import type { DocumentRow } from "../../../documents";
import type { DocumentActions } from "../document-actions";
import { isOfficeFile } from "../office-extensions";
import { sizeText } from "../size-text";
import { VersionList } from "../VersionList";

export interface DocumentEntryProps {
  doc: DocumentRow;
  canChange: boolean;
  busy: boolean;
  /** A document is being opened, so no other may be. */
  opening: boolean;
  plumewick: boolean;
  unfolded: boolean;
  actions: DocumentActions;
}

export function DocumentEntry({ doc, canChange, busy, opening, plumewick, unfolded, actions }: DocumentEntryProps) {
  const picker = useRef<HTMLInputElement>(null);
  const openBlocked = busy || opening;
  return (
    <li>
      <div class="doc">
        <div class="grow">
          <strong>{doc.name}</strong>
          <span class="small muted">{sizeText(doc.size)}</span>
        </div>
        <div class="doc-actions">
          <button type="button" class="link" disabled={openBlocked} onClick={() => actions.open(doc, "default")}>
            Open
          </button>
          {plumewick && isOfficeFile(doc.name) && (
            <button type="button" class="link" disabled={openBlocked} onClick={() => actions.open(doc, "plumewick")}>
              Open with Plumewick
            </button>
          )}
          {doc.versions.length > 0 && (
            <button type="button" class="link" aria-expanded={unfolded} onClick={() => actions.toggleVersions(doc)}>
              Versions ({doc.versions.length})
            </button>
          )}
          {canChange && (
            <>
              <button type="button" class="link newver" onClick={() => picker.current?.click()}>
                New version…
              </button>
              <input
                ref={picker}
                type="file"
                class="picker"
                aria-label={`New version of ${doc.name}`}
                onChange={(event) => {
                  const input = event.currentTarget;
                  const file = input.files?.[0];
                  input.value = "";
                  if (file) actions.newVersion(doc, file);
                }}
              />
            </>
          )}
          <button type="button" class="link" disabled={busy} onClick={() => actions.download(doc)}>
            Download
          </button>
          {canChange && (
            <>
              <button type="button" class="link" onClick={() => actions.startRename(doc)}>
                Rename
              </button>
              <button type="button" class="link danger" disabled={busy} onClick={() => actions.remove(doc)}>
                Delete
              </button>
            </>
          )}
        </div>
      </div>
      {/* Unfolded but with no earlier versions left (a lower keep, the last one deleted): nothing to show. */}
      {unfolded && doc.versions.length > 0 && <VersionList doc={doc} canChange={canChange} busy={busy} actions={actions} />}
    </li>
  );
}
