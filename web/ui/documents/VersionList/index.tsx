// A document's earlier versions, newest first, each with its time, size and actions.
import type { DocumentRow } from "../../../documents";
import type { DocumentActions } from "../document-actions";
import { savedAtText } from "../document-texts";
import { sizeText } from "../size-text";

export interface VersionListProps {
  doc: DocumentRow;
  canChange: boolean;
  busy: boolean;
  actions: DocumentActions;
}

export function VersionList({ doc, canChange, busy, actions }: VersionListProps) {
  return (
    <ul class="versions small" aria-label={`Earlier versions of ${doc.name}`}>
      {doc.versions.map((version) => (
        <li key={version.fileId}>
          <span class="grow">
            {savedAtText(version.savedAt)} · {sizeText(version.size)}
          </span>
          <button type="button" class="link" disabled={busy} onClick={() => actions.versionDownload(doc, version.fileId)}>
            Download
          </button>
          {canChange && (
            <>
              <button type="button" class="link" disabled={busy} onClick={() => actions.restore(doc, version.fileId)}>
                Restore
              </button>
              <button type="button" class="link danger" disabled={busy} onClick={() => actions.versionRemove(doc, version.fileId)}>
                Delete
              </button>
            </>
          )}
        </li>
      ))}
    </ul>
  );
}
