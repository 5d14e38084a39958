// The Vault tab's record view and record form over the stand-in core.
import { describe, expect, it } from "vitest";
import { detailColumn, itemsSection, openFolder, openRecord, openVaultTab, enterVault } from "./harness/open-vault";
import { useScreens } from "./harness/use-screens";
import { record } from "./harness/vault-account";

const harness = useScreens();

const ACCOUNT_NUMBER = "ACCT-SECRET-4471";
const HIDDEN_PIN = "PIN-SECRET-9083";
const PHRASE = "PHRASE-SECRET-apple-brick";

describe("the record view", () => {
  it.each(["light", "dark"] as const)("keeps masked values out of the markup until Show (%s)", async (theme) => {
    const s = await openVaultTab(harness, { theme });
    await openRecord(s.main, ["Home", "Money"], "Savings account");
    const view = detailColumn(s.main);
    expect(await view.getByLabel("Account number hidden").textContent()).toBe("••••••••");
    expect(await view.getByLabel("Online PIN hidden").textContent()).toBe("••••••••");
    const hidden = await s.main.content();
    expect(hidden).not.toContain(ACCOUNT_NUMBER);
    expect(hidden).not.toContain(HIDDEN_PIN);
    await view.getByText("492 039").waitFor();
    await s.main.waitForFunction(() => document.querySelectorAll(".att-pic img").length === 1);
    await s.screenshot(`vault-record-${theme}`);

    const numberRow = view.locator(".field").filter({ has: s.main.locator(".label", { hasText: "Account number" }) });
    await numberRow.getByRole("button", { name: "Show" }).click();
    expect(await numberRow.locator(".value").textContent()).toBe(ACCOUNT_NUMBER);
    // Only the row uncovered shows its value.
    expect(await s.main.content()).not.toContain(HIDDEN_PIN);
    await numberRow.getByRole("button", { name: "Hide" }).click();
    expect(await s.main.content()).not.toContain(ACCOUNT_NUMBER);

    // The form holds secrets in the inputs' values only.
    await view.getByRole("button", { name: "Edit" }).click();
    const form = s.main.getByRole("form", { name: "Edit item" });
    expect(await form.getByLabel("Account number", { exact: true }).inputValue()).toBe(ACCOUNT_NUMBER);
    expect(await form.getByLabel("Account number", { exact: true }).getAttribute("type")).toBe("password");
    expect(await form.getByLabel("Field value").nth(1).inputValue()).toBe(HIDDEN_PIN);
    const editing = await s.main.content();
    expect(editing).not.toContain(ACCOUNT_NUMBER);
    expect(editing).not.toContain(HIDDEN_PIN);
    expect(s.core.callsOf("vaultCopy")).toEqual([]);
  });

  it("shows one row for a record whose only non-empty field is the notes", async () => {
    const s = await openVaultTab(harness);
    await openRecord(s.main, ["Home", "Money"], "Tax papers");
    const view = detailColumn(s.main);
    expect(await view.locator(".field").count()).toBe(1);
    expect(await view.locator(".field .label").textContent()).toBe("Notes");
    expect(await view.locator(".field .value").textContent()).toBe("In the blue box");
    expect(await view.getByText("Attached:").count()).toBe(0);
    expect(s.core.callsOf("code")).toEqual([]);
  });

  it("gives a hidden empty custom field a masked row with Show and Copy, and copies by index", async () => {
    const s = await openVaultTab(harness);
    await openRecord(s.main, ["Home", "Money"], "Savings account");
    const view = detailColumn(s.main);
    const door = view.locator(".field").filter({ has: s.main.locator(".label", { hasText: "Door code" }) });
    expect(await door.locator(".value").textContent()).toBe("••••••••");
    expect(await door.getByRole("button").allTextContents()).toEqual(["Show", "Copy"]);
    await door.getByRole("button", { name: "Copy" }).click();
    await view.getByText("Door code copied. It is cleared in 30 seconds.").waitFor();
    expect(s.core.callsOf("vaultCopy").at(-1)?.args).toEqual({ id: "savings", field: "custom:0" });

    for (const [label, field] of [["Account number", "number"], ["One-time code", "totp"], ["Branch phone", "custom:2"]] as const) {
      await view.locator(".field").filter({ has: s.main.locator(".label", { hasText: label }) }).getByRole("button", { name: "Copy" }).click();
      await view.getByText(`${label} copied. It is cleared in 30 seconds.`).waitFor();
      expect(s.core.callsOf("vaultCopy").at(-1)?.args).toEqual({ id: "savings", field });
    }
  });

  it("polls the one-time code every second and keeps the last one when a read fails", async () => {
    const s = await openVaultTab(harness);
    let n = 0;
    s.core.answer("code", () => {
      n += 1;
      if (n === 2) throw new Error("no");
      return { code: n === 1 ? "12345678" : "654321", remaining: 9, period: 30 };
    });
    await openRecord(s.main, ["Home", "Money"], "Savings account");
    const view = detailColumn(s.main);
    await view.getByText("123 45678").waitFor();
    expect(await view.getByText("9s").count()).toBe(1);
    await s.context.clock.runFor(1000);
    await expect.poll(() => s.core.callsOf("code").length).toBe(2);
    expect(await view.getByText("123 45678").count()).toBe(1);
    await s.context.clock.runFor(1000);
    await view.getByText("654 321").waitFor();
    expect(s.core.callsOf("code").every((call) => call.args.id === "savings")).toBe(true);
  });

  it("opens web addresses in a new window without a referrer, shows photos only for the four photo types", async () => {
    const s = await openVaultTab(harness);
    await openRecord(s.main, ["Home", "Money"], "Savings account");
    const view = detailColumn(s.main);
    const open = view.getByRole("link", { name: "Open" });
    expect(await open.count()).toBe(1);
    expect([await open.getAttribute("href"), await open.getAttribute("target"), await open.getAttribute("rel")]).toEqual([
      "https://bank.example/login",
      "_blank",
      "noreferrer noopener",
    ]);
    await view.getByText("ftp://files.example").waitFor();

    const photos = view.getByRole("group", { name: "Attached photos" });
    await photos.locator("img").waitFor();
    expect(await photos.getByRole("button").count()).toBe(1);
    expect(await view.getByText("Attached: card-front.png, logo.svg, scan.jpg").count()).toBe(1);
    expect(s.core.callsOf("vaultFile").map((call) => call.args)).toEqual([{ id: "savings", fileId: "f-png" }]);
    expect(await photos.locator("img").getAttribute("src")).toMatch(/^data:image\/png;base64,iVBOR/);

    await photos.getByRole("button", { name: "View card-front.png" }).click();
    const dialog = s.main.getByRole("dialog", { name: "card-front.png" });
    await dialog.locator("img").waitFor();
    await dialog.click({ position: { x: 10, y: 10 } });
    await dialog.waitFor({ state: "detached" });
  });

  it("keeps Loading… on a photo whose file cannot be read", async () => {
    const s = await openVaultTab(harness);
    s.core.fail("vaultFile", 404, "not_found");
    await openRecord(s.main, ["Home", "Money"], "Savings account");
    const photos = detailColumn(s.main).getByRole("group", { name: "Attached photos" });
    await expect.poll(() => s.core.callsOf("vaultFile").length).toBe(1);
    expect(await photos.getByRole("button", { name: "View card-front.png" }).textContent()).toBe("Loading…");
    expect(await s.main.locator(".problem").count()).toBe(0);
  });

  it("shows a newer record's notice and no Edit or Delete", async () => {
    const s = await openVaultTab(harness);
    await openRecord(s.main, ["Home"], "From the future");
    const view = detailColumn(s.main);
    await view
      .getByText("A newer Corvanith app saved this item. Some of it may not show here, and it cannot be edited here.")
      .waitFor();
    expect(await view.getByRole("button", { name: "Edit" }).count()).toBe(0);
    expect(await view.getByRole("button", { name: "Delete" }).count()).toBe(0);
  });

  it("shows the crypto wallet's warning above its fields, in the view and in the form", async () => {
    const s = await openVaultTab(harness, { theme: "dark" });
    await openRecord(s.main, ["Home"], "Cold wallet");
    const view = detailColumn(s.main);
    const warning = "Anyone who reads a recovery phrase can take the coins.";
    const order = () =>
      view.evaluate((root, text) => {
        const notice = [...root.querySelectorAll(".notice")].find((el) => el.textContent?.startsWith(text));
        const firstField = root.querySelector(".field, label:not(:first-of-type)");
        return notice && firstField ? notice.compareDocumentPosition(firstField) & Node.DOCUMENT_POSITION_FOLLOWING : 0;
      }, warning);
    expect(await order()).toBeTruthy();
    expect(await s.main.content()).not.toContain(PHRASE);
    await view.getByRole("button", { name: "Edit" }).click();
    await s.main.getByRole("form", { name: "Edit item" }).waitFor();
    expect(await view.getByText(warning, { exact: false }).count()).toBe(1);
    await s.screenshot("vault-wallet-edit-dark");
    expect(await order()).toBeTruthy();
  });

  it("deletes after the question, then closes the panel and loads again", async () => {
    const s = await openVaultTab(harness);
    s.core.answer("itemRemove", (args: Record<string, unknown>) => {
      s.account.records = s.account.records.filter((r) => r.id !== args.id);
      return { removed: args.id };
    });
    await openRecord(s.main, ["Home"], "Boiler manual");
    const questions: string[] = [];
    s.main.once("dialog", (dialog) => {
      questions.push(dialog.message());
      void dialog.dismiss();
    });
    await detailColumn(s.main).getByRole("button", { name: "Delete" }).click();
    await expect.poll(() => questions).toEqual(['Delete "Boiler manual"? This cannot be undone.']);
    expect(s.core.callsOf("itemRemove")).toEqual([]);

    s.main.once("dialog", (dialog) => void dialog.accept());
    await detailColumn(s.main).getByRole("button", { name: "Delete" }).click();
    await detailColumn(s.main).getByText("Pick an item to see or change it.").waitFor();
    expect(s.core.callsOf("itemRemove")[0]?.args).toEqual({ id: "boiler" });
    await expect.poll(() => itemsSection(s.main).locator(".items.cards strong").allTextContents()).toEqual(["Cold wallet", "From the future"]);
  });
});

describe("the record form", () => {
  it("starts a new item as a note, offers no login, and keeps shared fields from Bank to Card", async () => {
    const s = await openVaultTab(harness);
    s.core.answer("vaultSave", (args: Record<string, unknown>) => {
      const fields = args.fields as Record<string, string>;
      s.account.records.push(
        record("new-card", String(args.folderId), String(args.title), {
          type: "card",
          typeLabel: "Card",
          fields: Object.entries(fields).map(([key, value]) => ({ key, label: key, kind: "text" as const, value })),
        }),
      );
      return "new-card";
    });
    await enterVault(s.main, "Family");
    await openFolder(s.main, "Home", "Money");
    await itemsSection(s.main).getByRole("button", { name: "New item" }).click();
    const form = s.main.getByRole("form", { name: "New item" });
    const kind = form.getByLabel("Kind");
    expect(await kind.inputValue()).toBe("note");
    expect(await form.getByLabel("Name", { exact: true }).evaluate((el) => el === document.activeElement)).toBe(true);
    const groups = await kind.locator("optgroup").evaluateAll((els) => els.map((el) => el.getAttribute("label")));
    expect(groups[0]).toBe("★ Common");
    expect(groups).not.toContain("Common");
    const options = await kind.locator("option").allTextContents();
    expect(options).not.toContain("Password / login");
    expect(options).toContain("Bank account");

    await kind.selectOption("bank");
    await form.getByLabel("Bank", { exact: true }).fill("First Bank");
    await form.getByLabel("Account holder").fill("Ada");
    await form.getByLabel("Account number", { exact: true }).fill("NL-001");
    await form.getByLabel("Branch code").fill("042");
    await form.getByLabel("Notes").fill("Joint");
    await kind.selectOption("card");
    expect(await form.getByLabel("Name on card").inputValue()).toBe("Ada");
    expect(await form.getByLabel("Card number", { exact: true }).inputValue()).toBe("NL-001");
    expect(await form.getByLabel("Notes").inputValue()).toBe("Joint");
    expect(await form.getByLabel("Bank", { exact: true }).count()).toBe(0);
    expect(await form.getByLabel("Branch code").count()).toBe(0);

    await form.getByLabel("Name", { exact: true }).fill("Joint card");
    await form.getByRole("button", { name: "Add a field" }).click();
    await form.getByLabel("Field name").fill("Bank PIN");
    await form.getByLabel("Field value").fill("1234");
    expect(await form.getByLabel("Field value").getAttribute("type")).toBe("text");
    await form.getByLabel("Hidden").check();
    expect(await form.getByLabel("Field value").getAttribute("type")).toBe("password");
    await s.screenshot("vault-new-item-light");
    await form.getByRole("button", { name: "Save" }).click();
    await detailColumn(s.main).getByRole("heading", { name: "Joint card" }).waitFor();
    expect(s.core.callsOf("vaultSave")[0]?.args).toEqual({
      folderId: "money",
      kind: "card",
      title: "Joint card",
      fields: { holder: "Ada", number: "NL-001", expiry: "", cvv: "", pin: "", notes: "Joint" },
      custom: [{ name: "Bank PIN", value: "1234", hidden: true }],
    });
    await expect.poll(() => itemsSection(s.main).locator(".items.cards strong").allTextContents()).toContain("Joint card");
  });

  it("sends every field of an edited record back and shows it again after saving", async () => {
    const s = await openVaultTab(harness);
    s.core.answer("vaultSave", (args: Record<string, unknown>) => String(args.id));
    await openRecord(s.main, ["Home", "Money", "Cards"], "Visa");
    await detailColumn(s.main).getByRole("button", { name: "Edit" }).click();
    const form = s.main.getByRole("form", { name: "Edit item" });
    expect(await form.getByLabel("Kind").count()).toBe(0);
    await form.getByLabel("Name on card").fill("");
    await form.getByLabel("Card number", { exact: true }).fill("5500");
    await form.getByRole("button", { name: "Show Card number" }).click();
    expect(await form.getByLabel("Card number", { exact: true }).getAttribute("type")).toBe("text");
    await form.getByRole("button", { name: "Save" }).click();
    await detailColumn(s.main).getByRole("heading", { name: "Visa" }).waitFor();
    expect(s.core.callsOf("vaultSave")[0]?.args).toEqual({
      id: "visa",
      folderId: "cards",
      kind: "card",
      title: "Visa",
      fields: { holder: "", number: "5500" },
      custom: [],
    });
  });

  it("says to give it a name when the core refuses a blank one, and Cancel goes back to the record", async () => {
    const s = await openVaultTab(harness);
    s.core.fail("vaultSave", 400, "bad_request");
    await openRecord(s.main, ["Home"], "Boiler manual");
    await detailColumn(s.main).getByRole("button", { name: "Edit" }).click();
    const form = s.main.getByRole("form", { name: "Edit item" });
    await form.getByLabel("Name", { exact: true }).fill("   ");
    await form.getByRole("button", { name: "Save" }).click();
    await s.main.locator(".problem", { hasText: "Give it a name first." }).waitFor();
    expect(await form.getByLabel("Name", { exact: true }).inputValue()).toBe("   ");
    await form.getByRole("button", { name: "Cancel" }).click();
    await detailColumn(s.main).getByRole("heading", { name: "Boiler manual" }).waitFor();
  });
});
