// One record in the Vault tab's detail column: its fields, masked where secret, copy links, the
// live one-time code, websites and attached photos. A masked value is drawn as bullets and is not
// in the page's markup until "Show".
import { useState } from "preact/hooks";
import { itemTemplates } from "../../../items";
import type { DetailProps } from "../../frame/screen-props";
import type { Run } from "../../frame/run";
import { useRunAnswer } from "../../frame/use-run-answer";
import { copiedSentence } from "../../frame/use-said";
import { groupedCode } from "../../passwords/code-groups";
import { useCodePoll } from "../../passwords/use-code-poll";
import { FieldRow } from "../../passwords/FieldRow";
import { MASK, deleteQuestion } from "../../passwords/ItemView";
import { WebsiteRow } from "../../passwords/WebsiteRow";
import { useCallCore } from "../../seam";
import { AttachedPhotos } from "../AttachedPhotos";
import { toggled } from "../model/toggled";
import type { CopyAnswer, RecordDetail } from "../model/types";

export const NEWER_NOTICE = "A newer Corvanith app saved this item. Some of it may not show here, and it cannot be edited here.";

export interface RecordViewProps extends Pick<DetailProps, "said" | "setSaid"> {
  id: string;
  busy: boolean;
  run: Run;
  /** Called after the record was deleted. */
  gone(): void;
  /** Called by "Edit". */
  edit(): void;
}

/** The warning a kind's template carries (the crypto wallet's), if any. */
export function templateWarning(type: string): string | undefined {
  return itemTemplates.find((template) => template.type === type)?.warning;
}

export function RecordView({ id, busy, run, said, setSaid, gone, edit }: RecordViewProps) {
  const callCore = useCallCore();
  const record = useRunAnswer(run, () => callCore<RecordDetail>("vaultItem", { id }), id);
  const [uncovered, setUncovered] = useState<ReadonlySet<string>>(new Set());

  const code = useCodePoll(id, record?.totp === true);

  if (!record) return <p class="muted">Loading…</p>;

  const title = record.title || "(untitled)";
  const copy = async (field: string, label: string) => {
    const answer = await run(() => callCore<CopyAnswer>("vaultCopy", { id, field }));
    if (answer) setSaid(copiedSentence(answer.clearsIn, label));
  };
  const toggle = (row: string) => setUncovered((was) => toggled(was, row));
  const remove = async () => {
    if (!window.confirm(deleteQuestion(title))) return;
    const removed = await run(() => callCore("itemRemove", { id }));
    if (removed !== undefined) gone();
  };

  /** A row that copies `field`; a masked row keeps its value out of the markup until uncovered. */
  const row = (key: string, label: string, field: string, value: string, masked: boolean) => {
    const shown = !masked || uncovered.has(key);
    return (
      <FieldRow
        key={key}
        label={label}
        valueName={shown ? undefined : `${label} hidden`}
        actions={
          <>
            {masked && (
              <button type="button" class="link" onClick={() => toggle(key)}>
                {shown ? "Hide" : "Show"}
              </button>
            )}
            <button type="button" class="link" onClick={() => void copy(field, label)}>
              Copy
            </button>
          </>
        }
      >
        {shown ? value : MASK}
      </FieldRow>
    );
  };

  const warning = templateWarning(record.type);
  const canEdit = record.canEdit && !record.newer;
  return (
    <section class="record" aria-label={title}>
      <h3>{title}</h3>
      <p class="small muted">{record.typeLabel}</p>
      {said && <p class="status">{said}</p>}
      {record.newer && <p class="notice small">{NEWER_NOTICE}</p>}
      {warning && <p class="notice small">{warning}</p>}
      {record.fields
        .filter((field) => field.value !== "")
        .map((field) => row(`field:${field.key}`, field.label, field.key, field.value, field.kind === "secret"))}
      {record.totp && (
        <FieldRow
          label="One-time code"
          actions={
            <>
              <span class="small muted">{code ? `${code.remaining}s` : ""}</span>
              <button type="button" class="link" onClick={() => void copy("totp", "One-time code")}>
                Copy
              </button>
            </>
          }
        >
          {groupedCode(code?.code ?? null)}
        </FieldRow>
      )}
      {record.custom.map((custom, index) => row(`custom:${index}`, custom.name, `custom:${index}`, custom.value, custom.hidden))}
      {record.uris.map((uri, index) => (
        <WebsiteRow key={`uri:${index}`} uri={uri} />
      ))}
      <AttachedPhotos id={record.id} attachments={record.attachments} />
      {record.attachments.length > 0 && <p class="small">Attached: {record.attachments.map((a) => a.name).join(", ")}</p>}
      {canEdit && (
        <div class="row">
          <button type="button" class="secondary" disabled={busy} onClick={edit}>
            Edit
          </button>
          <button type="button" class="link danger" disabled={busy} onClick={() => void remove()}>
            Delete
          </button>
        </div>
      )}
    </section>
  );
}
