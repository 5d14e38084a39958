// A page of the vaults menu alone over a page-side scripted core: `__show(scene)` draws it with a
// real `run` and problem line; every core call is recorded in `__calls`, picks and changes too.
import "../../../web/main.css";
import { render } from "preact";
import { useMemo, useReducer, useState } from "preact/hooks";
import { type CoreCaller, SeamContext, VaultLocksMenu, coreCallError, createRun } from "../../../web/ui";

export interface VaultLocksScene {
  /** Answers by message type, used in order; the last one repeats. A `fail` entry fails the call. */
  answers: Record<string, ({ value: unknown } | { fail: [number, string] })[]>;
  current?: string;
  withPick?: boolean;
}

const calls: unknown[][] = [];
const root = document.getElementById("root")!;

function scriptedCore(scene: VaultLocksScene): CoreCaller {
  const used: Record<string, number> = {};
  return async <T,>(type: string, args?: Readonly<Record<string, unknown>>): Promise<T> => {
    calls.push(["core", type, args ?? {}]);
    const list = scene.answers[type] ?? [{ fail: [400, "bad_request"] }];
    const at = Math.min(used[type] ?? 0, list.length - 1);
    used[type] = at + 1;
    const answer = list[at]!;
    if ("fail" in answer) throw coreCallError(answer.fail[0], answer.fail[1]);
    return answer.value as T;
  };
}

function Scene({ scene }: { scene: VaultLocksScene }) {
  const callCore = useMemo(() => scriptedCore(scene), [scene]);
  const [problem, setProblem] = useState<string | null>(null);
  const [running, countBusy] = useReducer((count: number, change: 1 | -1) => count + change, 0);
  const run = useMemo(() => createRun({ callCore, countBusy, setProblem, setStatus: () => undefined }), [callCore]);
  const seam = { callCore, onLockChange: () => () => undefined, shell: null as never, now: () => Date.now() };
  return (
    <SeamContext.Provider value={seam}>
      <main>
        {problem !== null && (
          <p class="problem frame" role="alert">
            {problem}
          </p>
        )}
        <VaultLocksMenu
          run={run}
          busy={running > 0}
          current={scene.current}
          onChanged={() => calls.push(["changed"])}
          onPick={scene.withPick === false ? undefined : (unit) => calls.push(["pick", unit.id, unit.closed])}
        />
      </main>
    </SeamContext.Provider>
  );
}

function show(scene: VaultLocksScene): void {
  render(null, root);
  render(<Scene scene={scene} />, root);
}

Object.assign(globalThis, { __show: show, __calls: calls });
