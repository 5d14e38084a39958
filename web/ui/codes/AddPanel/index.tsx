// Adding accounts: a QR code, a pasted setup key or link, the names of what was found, the folder.
import { useState } from "preact/hooks";
import type { AuthReadAnswer } from "../../../core";
import type { Run } from "../../frame";
import { useCallCore } from "../../seam";
import { addedLine, foundLine, freshLabel, nothingFresh, notASetupKey, targetFolder } from "../add-texts";
import { QrScanner } from "../QrScanner";

export interface AddResult {
  added: number;
  dupes: number;
  skipped: number;
}

export interface AddPanelProps {
  busy: boolean;
  run: Run;
  chosenFolder: string | null;
  setStatus: (text: string | null) => void;
  setProblem: (text: string | null) => void;
  /** Accounts were added (or the add came back): the tab reports, moves, closes and reloads. */
  onAdded: (status: string, added: number, folderId: string) => void;
}

interface ReadResult {
  text: string;
  answer: AuthReadAnswer;
}

const BAD_CODE = Symbol("bad_code");

function isBadCode(error: unknown): boolean {
  return typeof error === "object" && error !== null && (error as { code?: unknown }).code === "bad_code";
}

export function AddPanel({ busy, run, chosenFolder, setStatus, setProblem, onAdded }: AddPanelProps) {
  const callCore = useCallCore();
  const [text, setText] = useState("");
  const [read, setRead] = useState<ReadResult | null>(null);
  const [names, setNames] = useState<string[]>([]);
  const [target, setTarget] = useState<string | null>(null);

  const readText = async (source: string) => {
    setProblem(null);
    setStatus(null);
    const answer = await run(async () => {
      try {
        return await callCore<AuthReadAnswer>("authRead", { text: source });
      } catch (error) {
        if (isBadCode(error)) return BAD_CODE;
        throw error;
      }
    });
    if (answer === BAD_CODE) {
      setRead(null);
      setProblem(notASetupKey);
      return;
    }
    if (answer === undefined) return;
    setRead({ text: source, answer });
    setNames(answer.fresh.map((fresh) => fresh.issuer || fresh.account || ""));
    setTarget(targetFolder(answer, chosenFolder));
    if (answer.fresh.length === 0) setStatus(nothingFresh(answer));
  };

  const add = async () => {
    if (!read || target === null) return;
    const result = await run(() => callCore<AddResult>("authAdd", { text: read.text, folderId: target, names }));
    if (result === undefined) return;
    setRead(null);
    setText("");
    onAdded(addedLine(result), result.added, target);
  };

  const fresh = read?.answer.fresh ?? [];
  return (
    <div class="card">
      <QrScanner
        page="desktop"
        onText={(decoded) => {
          setText(decoded);
          void readText(decoded);
        }}
      />
      <label>
        Or paste a setup key, an otpauth:// link, or the link from Google Authenticator's “Export accounts”
        <textarea
          aria-label="Setup key or link"
          rows={3}
          autoComplete="off"
          value={text}
          onInput={(event) => setText(event.currentTarget.value)}
        />
      </label>
      <button type="button" disabled={busy || text.trim() === ""} onClick={() => void readText(text)}>
        Read
      </button>
      {read && fresh.length > 0 && (
        <div class="auth-found">
          <p>{foundLine(read.answer)}</p>
          {fresh.map((account, index) => (
            <label key={index}>
              {`Name for ${freshLabel(account, index)}`}
              <input
                aria-label={`Name for account ${index + 1}`}
                maxLength={200}
                placeholder="For example Google or Work email"
                value={names[index] ?? ""}
                onInput={(event) => {
                  const value = event.currentTarget.value;
                  setNames((current) => current.map((name, at) => (at === index ? value : name)));
                }}
              />
              {account.account !== "" && <span class="muted small">{account.account}</span>}
            </label>
          ))}
          <label>
            Put them in the folder
            <select value={target ?? ""} onChange={(event) => setTarget(event.currentTarget.value || null)}>
              {read.answer.folders.map((folder) => (
                <option key={folder.id} value={folder.id}>
                  {folder.name}
                </option>
              ))}
            </select>
          </label>
          <button type="button" disabled={busy || target === null} onClick={() => void add()}>
            {`Add ${fresh.length}`}
          </button>
        </div>
      )}
    </div>
  );
}
