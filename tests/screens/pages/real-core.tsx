// The main page over the program's own core, started as the program's main entry starts it
// (startDesktopApp, the extension-key asker, DesktopRoot), with two stand-ins below it: the fake
// shell's bridge, whose store and key-store commands the test process keeps in memory, and the
// service requests, which the test process carries to the stand-in sync service as the program's
// shell carries them (outside the page, with the shell's cookie rules).
import "../../../web/main.css";
import { render } from "preact";
import { shellInvoke, startDesktopApp } from "../../../web/core";
import type { FetchFn } from "../../../web/service";
import { shell } from "../../../web/shell";
import { DesktopRoot, dialogAsker, frameShell } from "../../../web/ui";
import type { CarriedAnswer, CarriedRequest } from "../harness/carried-fetch";

const carry = (globalThis as unknown as { __carryFetch(url: string, request: CarriedRequest): Promise<CarriedAnswer> }).__carryFetch;

const serviceFetch: FetchFn = async (url, { body, ...request }) => {
  const carried: CarriedRequest = body === undefined ? request : { ...request, body: typeof body === "string" ? body : Array.from(body) };
  const answer = await carry(url, carried);
  const bytes = Uint8Array.from(answer.body);
  return { status: answer.status, headers: new Headers(answer.headers), arrayBuffer: async () => bytes.buffer };
};

function startPage(): void {
  const app = startDesktopApp({ invoke: shellInvoke(shell), fetch: serviceFetch, events: shell, window: shell });
  app.setExtensionAsker(dialogAsker(document));
  const root = document.getElementById("root");
  if (root) {
    render(
      <DesktopRoot
        seam={{ callCore: app.callCore, onLockChange: app.onLockChange, shell: frameShell(shell), now: () => Date.now() }}
      />,
      root,
    );
  }
}

// This bundle is also the key-derivation worker's script; loaded as the worker it starts nothing.
if (typeof document !== "undefined") startPage();
