import { describe, expect, it } from "vitest";
import { errorSentences, problemMessage, quitNote, thisComputer } from "./index";

// Written out from the product's wording, not from the module, so a changed sentence fails here.
const sentences: [code: string, sentence: string][] = [
  ["offline", "Cannot reach Corvanith. Check your internet connection and try again."],
  ["no_background", "Corvanith is starting. Try again in a moment."],
  ["bad_server", "That server address is not right. It must start with https://."],
  ["no_permission", "Corvanith needs your permission to talk to that server."],
  ["account_pending_deletion", "This account is being deleted. To keep it, sign in to Corvanith on the web and choose Keep my account."],
  ["last_admin", "You are the last admin of your organisation. Make someone else an admin first, then delete your account."],
  ["already_pending", "This account is already being deleted."],
  ["not_being_deleted", "This account is not being deleted."],
  ["bad_credentials", "That email and password do not match an account."],
  ["bad_code", "That code is not right. Codes change every 30 seconds; use the one showing now."],
  ["rate_limited", "Too many attempts. Wait a few minutes and try again."],
  ["finish_signup", "Finish setting up this account in Corvanith on the web first, then sign in here."],
  ["no_sign_in", "That sign-in timed out. Start again."],
  ["device_limit", "Your organisation allows no more devices. Remove one in Corvanith's Settings, then try again."],
  ["bad_password", "That password does not open your vault."],
  ["bad_unit_password", "That is not your master password"],
  ["password_changed", "Your master password was changed on another device. Sign in again with the new one."],
  ["bad_vault_password", "That is not your vault password"],
  ["vault_password_needed", "This vault has its own password. Type it to open the vault."],
  ["locked", "Corvanith is locked."],
  ["reveal_needed", "Type your master password to view or change passwords."],
  ["revoked", "This computer was removed from your devices, so Corvanith signed out here."],
  ["expired", "Corvanith signed out on this computer. Sign in again."],
  ["signed_out", "You are signed out."],
  ["bad_request", "Give it a name first."],
  ["read_only", "You can only read this one, not change it."],
  ["no_folder", "There is no list you can add to. Make one in Corvanith on the web first."],
  ["version_conflict", "Someone changed this login while you were editing. Go back and open it again."],
  ["newer_item", "This login was made by a newer Corvanith. Update the app to change it."],
  ["not_found", "That item is no longer here. It may have been deleted."],
  ["not_allowed", "That is not available for this item."],
  ["no_device", "That device is no longer one of yours."],
  ["account_suspended", "This account is suspended. Contact your administrator."],
  ["no_request", "This request has expired. Start again on the site."],
  ["not_delivered", "The page is no longer waiting for this."],
  ["tenant_suspended", "Your organisation's Corvanith is read-only for now."],
  ["bad_pin_format", "A PIN is 6 to 12 digits."],
  ["bad_pin", "That PIN is not right."],
  ["no_pin", "No PIN is set on this computer. Use your master password."],
  ["pin_expired", "It has been 14 days since your master password was used here, so the PIN is off. Unlock with your master password; the PIN works again after that."],
  ["pin_gone", "The PIN no longer works on this computer (its key was removed from this computer's keyring). Unlock with your master password and set a new PIN."],
  ["no_device_unlock", "Unlocking with the phone's lock is not set up on this computer. Use your master password."],
  ["device_unlock_expired", "It has been 14 days since your master password was used here, so unlocking with the phone's lock is off. Unlock with your master password, then turn it on again."],
  ["device_unlock_gone", "The phone's lock no longer opens Corvanith (a fingerprint or face was added, or the screen lock changed). Unlock with your master password, then turn it on again."],
  ["unlock_cancelled", "Unlocking was cancelled."],
  ["pin_locked_out", "Five wrong PINs, so the PIN is off. Unlock with your master password and set a new PIN."],
  ["no_keystore", "Corvanith cannot reach this computer's keyring just now (it may be locked). Use your master password."],
  ["no_desktop", "The Corvanith desktop app is not installed, or it is not set to unlock the browser extension."],
  ["desktop_locked", "The Corvanith desktop app is locked. Unlock it, then try again."],
  ["desktop_other_account", "The Corvanith desktop app is signed in to a different account."],
  ["desktop_closed", "The Corvanith desktop app is not running. Open it, then try again."],
  ["no_browsers", "Corvanith could not set up your browsers to ask it. Check that it can write to your home folder."],
  ["focus_moved", "The window you were typing into is gone or behind another. Nothing was typed."],
  ["no_typing", "Corvanith cannot type into other windows here. Use Enter to copy instead."],
  ["typing_stopped", "Typing stopped part-way: part of the value may have been typed into that window. Check it and clear it."],
];

const fallback = "Something went wrong. Please try again.";

describe("error sentences", () => {
  it("hold exactly the product's 55 codes", () => {
    expect(sentences).toHaveLength(55);
    expect(Object.keys(errorSentences).sort()).toEqual(sentences.map(([code]) => code).sort());
  });

  it.each(sentences)("%s reads as its sentence", (code, sentence) => {
    expect(problemMessage({ status: 400, code })).toBe(sentence);
    expect(problemMessage(Object.assign(new Error("x"), { code }))).toBe(sentence);
  });

  it.each([
    ["no error at all", undefined],
    ["null", null],
    ["an error without a code", new Error("boom")],
    ["the core's default code", { status: 500, code: "error" }],
    ["a code in another case", { code: "Locked" }],
    ["a code with a trailing blank", { code: "locked " }],
    ["an inherited name", { code: "toString" }],
    ["the prototype's name", { code: "__proto__" }],
    ["a numeric code (a DOMException's)", { code: 18 }],
    ["a text thrown on its own", "locked"],
  ])("%s reads as the fallback", (_what, error) => {
    expect(problemMessage(error)).toBe(fallback);
  });

  it("builds the computer words from the shared texts", () => {
    expect(thisComputer).toEqual({ inside: "this computer", start: "This computer" });
    expect(errorSentences.revoked?.startsWith(thisComputer.start)).toBe(true);
    for (const code of ["expired", "no_pin", "pin_gone", "no_device_unlock"]) {
      expect(errorSentences[code]).toContain(thisComputer.inside);
    }
  });

  it("words the quit note", () => {
    expect(quitNote).toBe("Corvanith also locks when you quit it.");
  });

  it("cannot be changed by a screen", () => {
    expect(Object.isFrozen(errorSentences)).toBe(true);
  });
});
