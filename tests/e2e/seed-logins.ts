// Many logins put straight into the stand-in's vault data, encrypted with a folder key as a client
// would, so a run starts with a large vault without saving each login through the program.
import { randomUUID } from "node:crypto";
import { encryptJson } from "../../web/crypto";
import { clientOf } from "../service/signed-in";
import { addAccount, addDevice, type AccountFixture, type AccountOptions, type StandIn } from "../service/standin/index";
import { vaultData } from "../service/standin/vault-data";
import { createFolder, createVault } from "../service/vault-scenario";

export function loginTitle(i: number): string {
  return `Account number ${i}`;
}

function loginValue(i: number): unknown {
  return {
    v: 2,
    type: "login",
    title: loginTitle(i),
    fields: { username: `user${i}@example.org`, password: `pw-${i}-${"x".repeat(20)}` },
    uris: [{ uri: `https://site${i % 500}.example.com/login`, match: "domain" }],
    updatedAt: "2026-01-02T00:00:00.000Z",
  };
}

/** An account whose "Passwords" vault holds `count` logins titled "Account number <i>". */
export async function accountWithLogins(service: StandIn, options: AccountOptions, count: number): Promise<AccountFixture> {
  const account = await addAccount(service, options);
  const seeder = { account, http: clientOf(service, await addDevice(service, account)) };
  const folder = await createFolder(seeder, await createVault(seeder, "Passwords"), "Passwords");
  const data = vaultData(service.state);
  for (let i = 0; i < count; i++) {
    const id = randomUUID();
    data.putItem({ id, folderId: folder.id, version: 1, ciphertext: await encryptJson(folder.key, id, loginValue(i)), keyVersion: 1 });
  }
  return account;
}
