// The main page as the screen tests build it: the program's frame and style sheets, with the
// stand-in core (in the test process, reached through the exposed binding `__standInCore`) at the
// `callCore` seam and the fake shell's bridge under the page's shell. Like the desktop adapter, it
// answers "tray-lock" (lock, then tell the frame) and relays "quick-ask" to the core, and it puts
// the core's browser-extension key questions to the program's own asker.
import "../../../web/main.css";
import { options, render } from "preact";
import { type BridgeEvent, shell } from "../../../web/shell";
import { type CoreCaller, DesktopRoot, type ScreenSeam, coreCallError, dialogAsker, frameShell } from "../../../web/ui";

type CoreAnswer = { ok: true; value: unknown } | { ok: false; error: { status: number; code: string } };
type Caller = "main" | "quick" | "adapter";

const standIn = (globalThis as unknown as { __standInCore(from: Caller, type: string, args: object): Promise<CoreAnswer> })
  .__standInCore;

// A picked or dropped file cannot cross to the test process; it travels as what the test checks.
const describeFiles = (args: object): object =>
  Object.fromEntries(
    Object.entries(args).map(([key, value]) => [key, value instanceof File ? { name: value.name, size: value.size, type: value.type } : value]),
  );

const callCore: CoreCaller = async <T,>(type: string, args: object = {}): Promise<T> => {
  const answer = await standIn("main", type, describeFiles(args));
  if (!answer.ok) throw coreCallError(answer.error.status, answer.error.code);
  return answer.value as T;
};

const lockListeners = new Set<() => void>();
const lockChanged = () => [...lockListeners].forEach((listener) => listener());

const seam: ScreenSeam = {
  callCore,
  onLockChange: (listener) => {
    lockListeners.add(listener);
    return () => lockListeners.delete(listener);
  },
  shell: frameShell(shell),
  now: () => Date.now(),
};

shell.listen("tray-lock", () => {
  void standIn("adapter", "lock", {}).then(lockChanged, lockChanged);
});

shell.listen("quick-ask", (event: BridgeEvent) => {
  const payload = (event.payload ?? {}) as { id?: unknown; msg?: { type?: unknown } };
  const { type, ...args } = payload.msg ?? {};
  void standIn("quick", typeof type === "string" ? type : "", args).then((r) =>
    shell.emitTo("quick", "quick-answer", { id: payload.id as number, r: r as never }),
  );
});

// The test reaches the lock-change listeners as the lock watcher would, asks the extension-key
// question as the core would, and reaches Preact's option hooks to count what a step renders
// (harness/render-counts.ts).
Object.defineProperty(globalThis, "__harnessLockChanged", { value: lockChanged });
Object.defineProperty(globalThis, "__harnessAskExtension", { value: dialogAsker(document) });
Object.defineProperty(globalThis, "__harnessPreactOptions", { value: options });

const root = document.getElementById("root");
if (root) render(<DesktopRoot seam={seam} />, root);
