// The quick window: find a login from anywhere and copy it, type it, or open it in the main window.
import { useEffect, useRef, useState } from "preact/hooks";
import { problemMessage } from "../../texts";
import { type QuickField, fieldToUse, movedSelection, quickKeyAction } from "../quick-keys";
import type { QuickWindow } from "../quick-window";

export const MAX_ROWS = 8;

interface QuickRow {
  id: string;
  title: string;
  username: string;
}

function lockedSentence(state: string): string {
  return state === "locked" ? "Corvanith is locked. Open Corvanith to unlock it." : "Open Corvanith and sign in first.";
}

export function QuickSearch({ quick }: { quick: QuickWindow }) {
  const [query, setQuery] = useState("");
  const [rows, setRows] = useState<QuickRow[]>([]);
  const [selected, setSelected] = useState(0);
  const [problem, setProblem] = useState<string | null>(null);
  const [canType, setCanType] = useState(false);
  const [expanded, setExpanded] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  // Each load is numbered: only the newest one's answer is shown, and keys wait for it.
  const lastLoad = useRef(0);
  const loading = useRef<Promise<void>>(Promise.resolve());
  const shown = useRef({ rows, selected });
  shown.current = { rows, selected };

  const load = (text: string) => {
    const number = ++lastLoad.current;
    const newest = () => number === lastLoad.current;
    setProblem(null);
    loading.current = (async () => {
      try {
        const status = await quick.ask<{ state: string }>("status");
        if (!newest()) return;
        if (status.state !== "unlocked") {
          setRows([]);
          shown.current = { rows: [], selected: 0 };
          setProblem(lockedSentence(status.state));
          return;
        }
        const answer = await quick.ask<{ items: QuickRow[] }>("list", { query: text });
        if (!newest()) return;
        const first = answer.items.slice(0, MAX_ROWS);
        setRows(first);
        setSelected(0);
        shown.current = { rows: first, selected: 0 };
      } catch (error) {
        if (newest()) setProblem(problemMessage(error));
      }
    })();
  };

  useEffect(() => {
    load("");
    field.current?.focus();
    return quick.onQuickOpen((open) => {
      setCanType(open.canType);
      setExpanded(null);
      setQuery("");
      load("");
      field.current?.focus();
    });
  }, []);

  const act = async (row: QuickRow, wanted: QuickField, type: boolean) => {
    try {
      const item = await quick.ask<{ fields: { field: string }[] }>("item", { id: row.id });
      const use = fieldToUse(item.fields, wanted);
      if (use === null) {
        setProblem("That item has nothing to copy.");
        return;
      }
      if (type) {
        await quick.ask("typeIn", { id: row.id, field: use });
        return;
      }
      await quick.ask("copy", { id: row.id, field: use });
      quick.hide();
    } catch (error) {
      setProblem(problemMessage(error));
    }
  };

  const open = (row: QuickRow) => {
    quick.openItem(row.id);
    quick.hide();
  };

  const onKeyDown = async (event: KeyboardEvent) => {
    const action = quickKeyAction(event, canType);
    if (!action) return;
    if (action.kind === "hide") return quick.hide();
    if (action.kind === "move") {
      event.preventDefault();
      setSelected((at) => movedSelection(at, action.by, shown.current.rows.length));
      return;
    }
    event.preventDefault();
    // Enter acts on the newest query's rows, never on an older list still shown.
    await loading.current;
    const row = shown.current.rows[shown.current.selected];
    if (!row) return;
    if (action.kind === "open") open(row);
    else await act(row, action.field, action.type);
  };

  return (
    <main class="quick">
      <input
        ref={field}
        type="search"
        aria-label="Search Corvanith"
        placeholder="Search Corvanith"
        value={query}
        onInput={(event) => {
          setQuery(event.currentTarget.value);
          load(event.currentTarget.value);
        }}
        onKeyDown={(event) => void onKeyDown(event)}
      />
      {problem && (
        <p class="problem" role="alert">
          {problem}
        </p>
      )}
      <ul class="items" aria-label="Results">
        {rows.map((row, index) => (
          <li key={row.id}>
            <button
              type="button"
              class={index === selected ? "at" : undefined}
              aria-current={index === selected ? "true" : undefined}
              aria-expanded={expanded === row.id}
              onClick={() => {
                setSelected(index);
                setExpanded((was) => (was === row.id ? null : row.id));
              }}
            >
              <strong>{row.title}</strong>
              <span class="muted">{row.username}</span>
            </button>
            {expanded === row.id && (
              <div class="row choices" role="group" aria-label={`${row.title}: what to do`}>
                <button type="button" onClick={() => void act(row, "password", false)}>
                  Copy
                </button>
                <button type="button" class="secondary" onClick={() => void act(row, "username", false)}>
                  Copy username
                </button>
                <button type="button" class="secondary" onClick={() => open(row)}>
                  Open
                </button>
              </div>
            )}
          </li>
        ))}
      </ul>
      <p class="small muted">
        Click an entry for Copy or Open. Enter copies the password, Shift+Enter the username, Alt+Enter opens it.
        {canType && " Ctrl+Enter types it instead."} Esc closes.
      </p>
    </main>
  );
}
