// One login in the detail pane: copy buttons, the live one-time code, passkeys and websites.
// The password is drawn as bullets until "Show": the secret is not in the markup before that.
import { useEffect, useState } from "preact/hooks";
import type { DetailProps, View } from "../../frame/screen-props";
import type { Run } from "../../frame/run";
import { useCallCore } from "../../seam";
import { groupedCode } from "../code-groups";
import { useCodePoll } from "../use-code-poll";
import { FieldRow } from "../FieldRow";
import { SendToDevice } from "../SendToDevice";
import { WebsiteRow } from "../WebsiteRow";
import type { CopyAnswer, ItemDetail } from "../types";

export const MASK = "••••••••";

export interface ItemViewProps extends Pick<DetailProps, "copied" | "said"> {
  id: string;
  busy: boolean;
  run: Run;
  setView(view: View): void;
  /** Called once the item's own load has ended (shown, or failed), after that has been drawn. */
  onSettled?: (shown: boolean) => void;
}

export function deleteQuestion(title: string): string {
  return `Delete "${title}"? This cannot be undone.`;
}

export function ItemView({ id, busy, run, setView, copied, said, onSettled }: ItemViewProps) {
  const callCore = useCallCore();
  const [item, setItem] = useState<ItemDetail | null>(null);
  const [settled, setSettled] = useState<"shown" | "failed" | null>(null);
  const [shown, setShown] = useState(false);

  useEffect(() => {
    let live = true;
    void run(() => callCore<ItemDetail>("item", { id })).then((answer) => {
      if (!live) return;
      if (answer) setItem(answer);
      setSettled(answer ? "shown" : "failed");
    });
    return () => {
      live = false;
    };
  }, [id]);

  useEffect(() => {
    if (settled) onSettled?.(settled === "shown");
  }, [settled]);

  const code = useCodePoll(id, item?.totp === true);

  if (!item) return <p class="muted">Loading…</p>;

  const copy = async (field: string, label: string) => {
    const answer = await run(() => callCore<CopyAnswer>("copy", { id, field }));
    if (answer) copied(answer, label);
  };
  const copyButton = (field: string, label: string) => (
    <button type="button" class="link" onClick={() => void copy(field, label)}>
      Copy
    </button>
  );
  const remove = async () => {
    if (!window.confirm(deleteQuestion(item.title))) return;
    const removed = await run(() => callCore("itemRemove", { id }));
    if (removed !== undefined) setView({ name: "list" });
  };

  const customFields = item.fields.filter((field) => field.field.startsWith("custom:"));
  return (
    <section aria-label={item.title || "(untitled)"}>
      <button type="button" class="link" onClick={() => setView({ name: "list" })}>
        ‹ Back
      </button>
      <h3>{item.title || "(untitled)"}</h3>
      {said && <p class="status small">{said}</p>}
      {item.fillOnly && <p class="notice small">Shared with you for signing in: the password is not shown.</p>}
      {item.username !== "" && (
        <FieldRow label="Username" actions={copyButton("username", "Username")}>
          {item.username}
        </FieldRow>
      )}
      {item.password !== null && item.password !== "" && (
        <FieldRow
          label="Password"
          valueName={shown ? "Password" : "Password hidden"}
          actions={
            <>
              <button type="button" class="link" onClick={() => setShown(!shown)}>
                {shown ? "Hide" : "Show"}
              </button>
              {copyButton("password", "Password")}
            </>
          }
        >
          {shown ? item.password : MASK}
        </FieldRow>
      )}
      {item.totp && (
        <FieldRow
          label="One-time code"
          actions={
            <>
              {code && <span class="small muted">{code.remaining}s</span>}
              {copyButton("totp", "One-time code")}
            </>
          }
        >
          {groupedCode(code?.code ?? null)}
        </FieldRow>
      )}
      {customFields.map((field) => (
        <FieldRow key={field.field} label={field.label} actions={copyButton(field.field, field.label)}>
          {field.secret ? MASK : ""}
        </FieldRow>
      ))}
      {item.passkeys.map((passkey, index) => (
        <FieldRow key={`passkey-${index}`} label="Passkey">
          <span class="small">
            {passkey.rpId}
            {passkey.userName && ` · ${passkey.userName}`}
          </span>
        </FieldRow>
      ))}
      {item.shared && item.passkeys.length > 0 && (
        <p class="notice small">
          Other people can open this folder: any of them can sign in with {item.passkeys.length > 1 ? "these passkeys" : "this passkey"}.
        </p>
      )}
      {item.uris.map((uri, index) => (
        <WebsiteRow key={`uri-${index}`} uri={uri} />
      ))}
      {item.canEdit && item.type === "login" && (
        <div class="row">
          <button type="button" class="secondary" disabled={busy} onClick={() => setView({ name: "edit", id })}>
            Edit
          </button>
          <button type="button" class="link danger" disabled={busy} onClick={() => void remove()}>
            Delete
          </button>
        </div>
      )}
      <SendToDevice item={item} busy={busy} run={run} />
    </section>
  );
}
