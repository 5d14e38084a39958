// The documents handlers plugged into a real client core over the stand-in: the 21 types answer
// through handle, the vault ones need the unlocked session, and sign-out wipes every open copy.
import { describe, expect, it } from "vitest";
import type { Core } from "../../../web/core";
import { createDocumentHandlers, DOCUMENT_MESSAGE_TYPES, OpenCopies, type DocumentListing, type OpenAnswer } from "../../../web/documents";
import { authenticatedClient, createTokenAuth } from "../../../web/service";
import { answerOf, coreAccount, coreRig, signInByCode } from "../core-harness";
import { useStandIn } from "../harness";
import { createTestFetch } from "../node-fetch";
import { addDevice } from "../standin/fixture";
import { createVault } from "../vault-scenario";
import { FakeShell, shellOperations } from "./fake-shell";
import { createFileFolder, pickedFile } from "./scenario";

const scenario = useStandIn();

async function failure(core: Core, message: Record<string, unknown>) {
  const answer = await core.handle(message);
  if (answer.ok) throw new Error("did not fail");
  return answer.error;
}

describe("documents in the core", () => {
  it("answers the document messages through handle, and sign-out wipes the open copies", async () => {
    const { service } = scenario;
    const account = await coreAccount(service, { email: "kim@example.org", password: "kim master password" });
    // Another device of the account makes the vault and its file folder.
    const device = await addDevice(service, account);
    const fetch = createTestFetch();
    const auth = createTokenAuth({ base: service.origin, fetch, deviceId: device.deviceId, device: device.device, tokens: device.tokens });
    const other = { account, http: authenticatedClient(service.origin, fetch, auth) };
    const folder = await createFileFolder(other, await createVault(other, "Home"), "Files");

    const shell = new FakeShell();
    const copies = new OpenCopies();
    const { core } = coreRig({
      clipboard: async () => undefined,
      documents: (context) =>
        createDocumentHandlers(
          { ...context, ...shellOperations(shell) },
          copies,
        ),
    });
    for (const type of DOCUMENT_MESSAGE_TYPES) expect(typeof (core as Record<string, unknown>)[type]).toBe("function");
    expect(await failure(core, { type: "docList", folderId: folder.id })).toEqual({ status: 423, code: "locked" });
    expect(await answerOf(core, { type: "docApps" })).toEqual({ plumewick: false });

    await signInByCode(core, service, account);
    expect(await answerOf(core, { type: "docUpload", folderId: folder.id, file: pickedFile("plan.txt", "the plan") })).toEqual({ uploaded: "plan.txt" });
    const listing = await answerOf<DocumentListing>(core, { type: "docList", folderId: folder.id });
    expect(listing.docs.map((d) => d.name)).toEqual(["plan.txt"]);
    const opened = await answerOf<OpenAnswer>(core, { type: "docOpen", id: listing.docs[0]!.id });
    expect(shell.text(opened.path!)).toBe("the plan");
    expect(await failure(core, { type: "docOpen", id: listing.docs[0]!.id, using: "plumewick" })).toEqual({ status: 409, code: "no_plumewick" });

    await answerOf(core, { type: "signOut" });
    expect(shell.files.has(opened.path!)).toBe(false);
    expect(copies.list()).toEqual([]);
  });
});
