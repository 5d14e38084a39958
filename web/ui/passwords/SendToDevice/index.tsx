// Sends one field of a login to another of the user's devices.
import { useState } from "preact/hooks";
import type { Run } from "../../frame/run";
import { useCallCore } from "../../seam";
import type { ItemDetail, SendTarget } from "../types";
import { Form } from "../../controls";

export interface SendToDeviceProps {
  item: Pick<ItemDetail, "id" | "fields">;
  busy: boolean;
  run: Run;
}

export function sentSentence(name: string): string {
  return `Sent to ${name}. It waits there for two minutes.`;
}

export function SendToDevice({ item, busy, run }: SendToDeviceProps) {
  const callCore = useCallCore();
  const [open, setOpen] = useState(false);
  const [targets, setTargets] = useState<SendTarget[] | null>(null);
  const [field, setField] = useState(item.fields[0]?.field ?? "");
  const [to, setTo] = useState("");
  const [said, setSaid] = useState<string | null>(null);

  if (item.fields.length === 0) return null;

  const start = async () => {
    setOpen(true);
    const answer = await run(() => callCore<SendTarget[]>("targets"));
    if (answer) {
      setTargets(answer);
      setTo(answer[0]?.id ?? "");
    }
  };

  if (!open) {
    return (
      <div class="row">
        <button type="button" class="secondary" onClick={() => void start()}>
          Send to another device
        </button>
      </div>
    );
  }

  const send = async () => {
    setSaid(null);
    const answer = await run(() => callCore<{ to: string }>("send", { id: item.id, field, to }));
    if (answer) setSaid(sentSentence(answer.to));
  };

  return (
    <Form
      aria-label="Send to another device"
      onSubmit={(event) => {
        event.preventDefault();
        void send();
      }}
    >
      <h3>Send to another device</h3>
      {targets?.length === 0 && <p class="muted">None of your other devices can receive right now.</p>}
      {targets && targets.length > 0 && (
        <>
          <label>
            What
            <select value={field} onChange={(event) => setField(event.currentTarget.value)}>
              {item.fields.map((choice) => (
                <option key={choice.field} value={choice.field}>
                  {choice.label}
                </option>
              ))}
            </select>
          </label>
          <label>
            To
            <select value={to} onChange={(event) => setTo(event.currentTarget.value)}>
              {targets.map((target) => (
                <option key={target.id} value={target.id}>
                  {target.name}
                </option>
              ))}
            </select>
          </label>
          <button type="submit" disabled={busy}>
            Send
          </button>
        </>
      )}
      {said && <p class="status small">{said}</p>}
    </Form>
  );
}
