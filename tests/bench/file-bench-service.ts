// The stand-in for the file-transfer benchmark, in its own process so that the client's memory
// is measured alone: a signed-in device with a vault and a file folder, described on one line of
// standard output as JSON. Stops on SIGTERM.
import { toBase64Url } from "../../web/crypto";
import { authenticatedClient, createTokenAuth } from "../../web/service";
import { createFileFolder } from "../service/documents/scenario";
import { createTestFetch } from "../service/node-fetch";
import { addAccount, addDevice } from "../service/standin/fixture";
import { startStandIn } from "../service/standin/server";
import { createVault } from "../service/vault-scenario";

async function main(): Promise<void> {
  const service = await startStandIn();
  const account = await addAccount(service, { email: "bench@example.org", password: "bench master password" });
  const device = await addDevice(service, account);
  const fetch = createTestFetch();
  const auth = createTokenAuth({ base: service.origin, fetch, deviceId: device.deviceId, device: device.device, tokens: device.tokens });
  const user = { account, http: authenticatedClient(service.origin, fetch, auth) };
  const folder = await createFileFolder(user, await createVault(user, "Bench"), "Files");
  const described = { origin: service.origin, token: auth.tokens.accessToken, folderId: folder.id, folderKey: await toBase64Url(folder.key) };
  process.stdout.write(`${JSON.stringify(described)}\n`);
  process.once("SIGTERM", () => {
    void service.close().then(() => process.exit(0));
  });
}

main().catch((error: unknown) => {
  process.stderr.write(`${error instanceof Error ? (error.stack ?? error.message) : String(error)}\n`);
  process.exit(2);
});
