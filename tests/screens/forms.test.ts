// Forms are plain groups (see web/ui/controls/Form): what a <form> did for the user must still
// happen, shown on the login edit form and the new-list form over the stand-in core.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { scriptPasswords, standardLists } from "./harness/passwords-account";
import type { Screens } from "./harness/screens";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();

async function editWiki(): Promise<{ s: Screens; form: ReturnType<Page["getByRole"]> }> {
  const s = await harness.open({
    script: (core) =>
      scriptPasswords(core, {
        logins: [{ id: "wiki", folderId: "work", title: "Wiki", username: "ada", password: "w-pass" }],
        folders: standardLists.map((f) => ({ ...f })),
      }),
  });
  s.core.answer("itemSave", () => "wiki");
  await s.main.getByRole("button", { name: /^All/ }).click();
  await s.main.locator("section[aria-label='Passwords'] .items.cards li button").filter({ hasText: "Wiki" }).click();
  await s.main.getByRole("region", { name: "Details" }).getByRole("button", { name: "Edit" }).click();
  const form = s.main.getByRole("form", { name: "Edit login" });
  await form.getByLabel("Name", { exact: true }).waitFor();
  return { s, form };
}

describe("a form without a form element", () => {
  it("has no <form> element on the page", async () => {
    const { s } = await editWiki();
    expect(await s.main.locator("form").count()).toBe(0);
  });

  it.each([
    ["a click on the submit button", async (form: ReturnType<Page["getByRole"]>) => form.getByRole("button", { name: "Save" }).click()],
    ["Enter in a one-line field", async (form: ReturnType<Page["getByRole"]>) => form.getByLabel("Username", { exact: true }).press("Enter")],
  ])("submits on %s", async (_, act) => {
    const { s, form } = await editWiki();
    await act(form);
    await expect.poll(() => s.core.callsOf("itemSave").length).toBe(1);
  });

  it.each([
    ["a click on a plain button", async (form: ReturnType<Page["getByRole"]>) => form.getByRole("button", { name: "‹ Back" }).click()],
    ["Enter in the notes, which starts a new line", async (form: ReturnType<Page["getByRole"]>) => form.getByLabel("Notes").press("Enter")],
    ["Ctrl+Enter in a field", async (form: ReturnType<Page["getByRole"]>) => form.getByLabel("Username", { exact: true }).press("Control+Enter")],
  ])("does not submit on %s", async (_, act) => {
    const { s, form } = await editWiki();
    await act(form);
    await s.main.waitForTimeout(300);
    expect(s.core.callsOf("itemSave")).toEqual([]);
  });

  it("says which required field is empty instead of submitting, by click and by Enter", async () => {
    const { s, form } = await editWiki();
    const name = form.getByLabel("Name", { exact: true });
    await name.fill("");
    await form.getByLabel("Username", { exact: true }).press("Enter");
    await form.getByRole("button", { name: "Save" }).click();
    await s.main.waitForTimeout(300);
    expect(s.core.callsOf("itemSave")).toEqual([]);
    expect(await name.evaluate((field) => (field as HTMLInputElement).validity.valueMissing && document.activeElement === field)).toBe(true);
  });

  it("does nothing on Enter while the default button is disabled", async () => {
    const { s } = await editWiki();
    await s.main.getByRole("button", { name: "‹ Back" }).click();
    await s.main.getByRole("button", { name: /^New list/ }).first().click();
    const newList = s.main.getByRole("form", { name: "New list" });
    await newList.getByRole("textbox").press("Enter");
    await s.main.waitForTimeout(300);
    expect(s.core.callsOf("folderCreate")).toEqual([]);
    await newList.getByRole("textbox").fill("Travel");
    await newList.getByRole("textbox").press("Enter");
    await expect.poll(() => s.core.callsOf("folderCreate").length).toBe(1);
  });
});
