import { it } from "vitest";
import { uploadFile, downloadFile } from "../../../web/documents";
import { useStandIn } from "../harness";
import { documentsUser, refOf } from "./scenario";
const s = useStandIn();
it("x", async () => {
  const u = await documentsUser(s.service, "a@b.org");
  let t = Date.now();
  const { fileId } = await uploadFile(u.user.http, refOf(u.client, u.files.id), new Uint8Array(4194304 * 2));
  console.log("up", Date.now() - t); t = Date.now();
  await downloadFile(u.user.http, refOf(u.client, u.files.id), fileId);
  console.log("down", Date.now() - t); t = Date.now();
  s.service.scanCanaries();
  console.log("scan", Date.now() - t);
}, 120000);
