// The window frame: reads the account state, draws the header and the problem line, owns `run`,
// and shows the screen for the state.
import { useEffect, useMemo, useReducer, useRef, useState } from "preact/hooks";
import { type CoreStatus, useSeam } from "../../seam";
import { Header } from "../Header";
import { ViewRouter } from "../ViewRouter";
import { createRun } from "../run";
import type { OpenItemRequest, Tab, View } from "../screen-props";
import { SignInScreen, TwoStepScreen, UnlockScreen } from "../screens";

export interface AppShellProps {
  page: "desktop";
  openItem: OpenItemRequest | null;
}

const listView: View = { name: "list" };

export function AppShell({ page, openItem }: AppShellProps) {
  const { callCore } = useSeam();
  const [st, setSt] = useState<CoreStatus | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  // A count of running actions, so one ending does not re-enable the buttons of another.
  const [running, countBusy] = useReducer((count: number, change: 1 | -1) => Math.max(0, count + change), 0);
  const [view, setView] = useState<View>(listView);
  const [tab, setTab] = useState<Tab>("passwords");
  const busy = running > 0;

  // One `run` for the frame's whole life; it reaches the core through a ref so it never goes stale.
  const core = useRef(callCore);
  core.current = callCore;
  const run = useMemo(
    () => createRun({ callCore: (type, args) => core.current(type, args), countBusy, setProblem, setStatus: setSt }),
    [],
  );

  useEffect(() => {
    void run(async () => setSt(await core.current<CoreStatus>("status")));
  }, [run]);

  useEffect(() => {
    if (!openItem) return;
    setTab("passwords");
    setView(listView);
  }, [openItem]);

  const unlocked = st?.state === "unlocked";
  return (
    <>
      <Header
        unlocked={unlocked}
        canDocuments={st?.canDocuments === true}
        busy={busy}
        view={view}
        tab={tab}
        chooseTab={(next) => {
          setTab(next);
          setView(listView);
        }}
        openSettings={() => setView({ name: "settings" })}
        lock={() => void run(async () => setSt(await core.current<CoreStatus>("lock")))}
      />
      <main class="wide">
        {problem !== null && (
          <p class="problem" role="alert">
            {problem}
          </p>
        )}
        {st === null ? (
          <p class="muted">Loading…</p>
        ) : st.state === "signed_out" ? (
          <SignInScreen st={st} busy={busy} run={run} onDone={setSt} />
        ) : st.state === "code" ? (
          <TwoStepScreen st={st} busy={busy} run={run} onDone={setSt} />
        ) : st.state === "locked" ? (
          <UnlockScreen st={st} busy={busy} run={run} onDone={setSt} problem={problem} />
        ) : (
          <ViewRouter
            st={st}
            busy={busy}
            run={run}
            onDone={setSt}
            page={page}
            view={view}
            setView={setView}
            openItem={openItem}
            tab={tab}
          />
        )}
      </main>
    </>
  );
}
