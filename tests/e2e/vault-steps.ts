// What the vault walkthrough needs from outside the windows: an account that owns a vault with its
// own password (made elsewhere, as the web app would), and the user's phone, which attaches photos
// to records through the service as another device of the same account.
import { randomUUID } from "node:crypto";
import { decryptJson, openFolderRecord } from "../../web/crypto";
import { attachFile, type FolderRef } from "../../web/documents";
import { normaliseItem } from "../../web/items";
import { addAccount, type AccountFixture } from "../service/standin/index";
import { vaultData } from "../service/standin/vault-data";
import { addPasswordVault, anotherDevice, createFolder, createVault, putItem, type KeyedRecord, type SignedIn } from "../service/vault-scenario";
import type { Program } from "./program";
import { encodePng } from "./screen-picture";
import { FAST_KDF } from "./sign-in";

export interface VaultOwner {
  account: AccountFixture;
  /** The vault with its own password, and its key (the phone knows it). */
  vault: KeyedRecord & { name: string; password: string };
  phone: SignedIn;
}

/** An account with its Passwords vault and a personal vault `name` locked by its own `password`;
 *  nothing signed in yet. (An account whose only vault has its own password locks as soon as it
 *  unlocks: no vault would be open.) */
export async function ownerOfLockedVault(program: Program, email: string, name: string, password: string): Promise<VaultOwner> {
  const { service } = program;
  const account = await addAccount(service, { email, password: `${email} has a long master password`, ...FAST_KDF });
  const { id, key } = await addPasswordVault(service, account, name, password);
  service.canaries.add("vault password", password);
  const phone = await anotherDevice(service, { account } as SignedIn);
  await createFolder(phone, await createVault(phone, "Passwords"), "Passwords");
  return { account, vault: { id, key, name, password }, phone };
}

/** The folder `name` of the owner's vault as the service holds it, opened with the vault's key. */
async function folderNamed(program: Program, owner: VaultOwner, name: string): Promise<FolderRef> {
  for (const row of vaultData(program.service.state).folders.values()) {
    if (row.vaultId !== owner.vault.id) continue;
    const opened = await openFolderRecord(owner.vault.key, row.id, row);
    if (opened.name === name) return { id: row.id, vaultId: row.vaultId, name, kind: opened.kind, keep: opened.keep, key: opened.folderKey, keyVersion: row.keyVersion };
  }
  throw new Error(`no folder ${name} in ${owner.vault.name}`);
}

export const PHOTO_SIZE = { width: 320, height: 200 };

/** A picture of one colour, as the photo the phone takes. */
function solidPng(width: number, height: number, [red, green, blue]: readonly [number, number, number]): Buffer {
  const row = Buffer.alloc(width * 3 + 1);
  for (let x = 0; x < width; x++) row.set([red, green, blue], 1 + x * 3);
  return encodePng(width, height, Buffer.concat(Array.from({ length: height }, () => row)));
}

/** The phone attaches a photo to the record titled `title` in the list `list`; answers its bytes. */
export async function phoneAttachesPhoto(program: Program, owner: VaultOwner, list: string, title: string, fileName: string): Promise<Buffer> {
  const folder = await folderNamed(program, owner, list);
  const data = vaultData(program.service.state);
  for (const row of data.items.values()) {
    if (row.folderId !== folder.id) continue;
    const value = normaliseItem(await decryptJson(folder.key, row.id, row.ciphertext));
    if (value.title !== title) continue;
    const photo = solidPng(PHOTO_SIZE.width, PHOTO_SIZE.height, [0xd0, 0x60, 0x20]);
    await attachFile(owner.phone.http, folder, { id: row.id, version: row.version, value }, fileName, "image/png", photo);
    return photo;
  }
  throw new Error(`no record ${title} in ${list}`);
}

/** For a pass that only draws the screens: the phone makes a list with records in the vault. */
export async function phoneFillsVault(owner: VaultOwner, list: string, records: readonly Record<string, unknown>[]): Promise<void> {
  const folder = await createFolder(owner.phone, owner.vault, list);
  for (const value of records) await putItem(owner.phone, folder, randomUUID(), value);
}
