// The Passwords tab, the item view and edit form, and sending to a device, over the stand-in core.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { type Login, scriptPasswords, standardLists } from "./harness/passwords-account";
import type { Screens } from "./harness/screens";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();

const SECRET = "hunter2-Zq9!secret";
const logins: Login[] = [
  { id: "bank", folderId: "banks", title: "Bank", username: "ada", password: SECRET, uri: "https://bank.example", totp: true },
  { id: "mail", folderId: "work", title: "Mail", username: "ada@work.example", password: "m-pass", uri: "ftp://files.example" },
  { id: "chat", folderId: "work", title: "Chat", username: "", password: "c-pass", uri: "https://chat.example" },
  { id: "wiki", folderId: "work", title: "Wiki", username: "ada", password: "w-pass" },
  { id: "shop", folderId: "home", title: "Shop", username: "ada", password: "s-pass" },
];

async function openTab(options: { theme?: "light" | "dark" } = {}): Promise<Screens> {
  const s = await harness.open({
    ...options,
    script: (core) => scriptPasswords(core, { logins: logins.map((l) => ({ ...l })), folders: standardLists.map((f) => ({ ...f })) }),
  });
  await s.main.getByRole("button", { name: /^All/ }).waitFor();
  return s;
}

const detail = (page: Page) => page.getByRole("region", { name: "Details" });
const rows = (page: Page) => page.locator("section[aria-label='Passwords'] .items.cards li button");

async function openItem(page: Page, title: string): Promise<void> {
  const all = page.getByRole("button", { name: /^All/ });
  if ((await all.count()) > 0) await all.click();
  await rows(page).filter({ hasText: title }).click();
  await detail(page).getByRole("heading", { name: title }).waitFor();
}

describe("the item view", () => {
  it("keeps the password out of the markup until Show", async () => {
    for (const theme of ["light", "dark"] as const) {
      const s = await openTab({ theme });
      await openItem(s.main, "Bank");
      const hidden = detail(s.main).getByLabel("Password hidden");
      expect(await hidden.textContent()).toBe("••••••••");
      expect(await s.main.content()).not.toContain(SECRET);
      await s.screenshot(`passwords-item-${theme}`);

      await detail(s.main).getByRole("button", { name: "Show" }).click();
      expect(await detail(s.main).getByLabel("Password", { exact: true }).textContent()).toBe(SECRET);
      await detail(s.main).getByRole("button", { name: "Hide" }).click();
      expect(await s.main.content()).not.toContain(SECRET);
      expect(s.core.callsOf("item").length).toBeGreaterThan(0);
      expect(s.core.calls.filter((c) => c.type === "copy")).toEqual([]);
    }
  });

  it("says what was copied and for how long", async () => {
    const s = await openTab();
    await openItem(s.main, "Bank");
    const field = (label: string) => detail(s.main).locator(".field").filter({ has: s.main.locator(".label", { hasText: label }) });
    for (const [label, name] of [["Password", "password"], ["Username", "username"], ["One-time code", "totp"]] as const) {
      await field(label).getByRole("button", { name: "Copy" }).click();
      await detail(s.main).getByText(`${label} copied. It is cleared in 30 seconds.`).waitFor();
      expect(s.core.callsOf("copy").at(-1)?.args).toEqual({ id: "bank", field: name });
    }
  });

  it("polls the one-time code every second and groups its digits", async () => {
    const s = await openTab();
    let n = 0;
    s.core.answer("code", () => ({ code: n++ === 0 ? "12345678" : "654321", remaining: 20, period: 30 }));
    await openItem(s.main, "Bank");
    await detail(s.main).getByText("123 45678").waitFor();
    await s.context.clock.runFor(1000);
    await detail(s.main).getByText("654 321").waitFor();
    expect(s.core.callsOf("code").every((c) => c.args.id === "bank")).toBe(true);
  });

  it("offers Open only for web addresses, as a link to a new window without a referrer", async () => {
    const s = await openTab();
    await openItem(s.main, "Bank");
    const open = detail(s.main).getByRole("link", { name: "Open" });
    expect([await open.getAttribute("href"), await open.getAttribute("target"), await open.getAttribute("rel")]).toEqual([
      "https://bank.example",
      "_blank",
      "noreferrer noopener",
    ]);
    await detail(s.main).getByRole("button", { name: "‹ Back" }).click();
    await openItem(s.main, "Mail");
    await detail(s.main).getByText("ftp://files.example").waitFor();
    expect(await detail(s.main).getByRole("link", { name: "Open" }).count()).toBe(0);
  });
});

describe("the item form", () => {
  it("shows a generated password in clear text", async () => {
    const s = await openTab();
    s.core.answer("generate", () => ({ value: "Gen-Erated-Pass-20ch" }));
    await s.main.getByRole("button", { name: "New login" }).click();
    const password = detail(s.main).getByLabel("Password", { exact: true });
    expect(await password.getAttribute("type")).toBe("password");
    await detail(s.main).getByRole("button", { name: "Generate" }).click();
    await s.main.waitForFunction(() => (document.querySelector("input[autocomplete='new-password']") as HTMLInputElement | null)?.type === "text");
    expect(await password.inputValue()).toBe("Gen-Erated-Pass-20ch");
    expect(s.core.callsOf("generate")[0]?.args).toEqual({ kind: "password", length: 20, classes: { symbols: true } });
    await s.screenshot("passwords-new-login-light");
  });

  it.each(["Name", "Username", "Password", "Website", "New list name"])("saves the login on Enter in %s", async (label) => {
    const s = await openTab();
    s.core.answer("itemSave", () => "saved-id");
    await openItem(s.main, "Wiki");
    await detail(s.main).getByRole("button", { name: "Edit" }).click();
    const form = s.main.getByRole("form", { name: "Edit login" });
    await form.getByLabel("Name", { exact: true }).waitFor();
    if (label === "New list name") await form.getByRole("button", { name: "New list…" }).click();
    await form.getByLabel(label, { exact: true }).press("Enter");
    await expect.poll(() => s.core.callsOf("itemSave").length).toBe(1);
    expect(s.core.callsOf("itemSave")[0]?.args).toEqual({
      id: "wiki",
      title: "Wiki",
      username: "ada",
      password: "w-pass",
      uri: "",
      notes: "",
      folderId: "work",
    });
    expect(s.core.callsOf("folderCreate")).toEqual([]);
  });

  it("starts a new login from a list in that list, and picks a list it creates", async () => {
    const s = await openTab();
    s.core.answer("folderCreate", (args: Record<string, unknown>) => ({
      id: "new-list",
      folders: [
        { id: "top", name: "Passwords", own: "Passwords", parentId: null },
        { id: "home", name: "Passwords › Home", own: "Home", parentId: "top" },
        { id: "new-list", name: `Passwords › Home › ${String(args.name)}`, own: String(args.name), parentId: "home" },
      ],
    }));
    await s.main.getByRole("button", { name: /^Work/ }).click();
    await s.main.getByRole("button", { name: "New login" }).click();
    const picker = detail(s.main).getByRole("group", { name: "Save in" });
    await picker.getByText("Passwords › Work").waitFor();
    await detail(s.main).getByRole("button", { name: "New list…" }).click();
    await detail(s.main).getByLabel("New list name").fill("Travel");
    await detail(s.main).getByLabel("Inside").selectOption({ label: "Passwords › Home" });
    await detail(s.main).getByRole("button", { name: "Create list" }).click();
    await picker.getByText("Passwords › Home › Travel").waitFor();
    expect(s.core.callsOf("folderCreate")[0]?.args).toEqual({ name: "Travel", parentId: "home" });
    expect(await picker.getByRole("treeitem", { selected: true }).textContent()).toContain("Travel");
  });
});

describe("sending to another device", () => {
  it("sends the chosen field to the chosen device", async () => {
    const s = await openTab();
    s.core.answer("targets", () => [
      { id: "d1", name: "Phone" },
      { id: "d2", name: "Laptop" },
    ]);
    s.core.answer("send", (args: Record<string, unknown>) => ({ sent: true, to: args.to === "d2" ? "Laptop" : "Phone" }));
    await openItem(s.main, "Bank");
    await detail(s.main).getByRole("button", { name: "Send to another device" }).click();
    const form = s.main.getByRole("form", { name: "Send to another device" });
    await form.getByLabel("What").selectOption({ label: "Username" });
    await form.getByLabel("To").selectOption({ label: "Laptop" });
    await form.getByRole("button", { name: "Send" }).click();
    await form.getByText("Sent to Laptop. It waits there for two minutes.").waitFor();
    expect(s.core.callsOf("send")[0]?.args).toEqual({ id: "bank", field: "username", to: "d2" });
  });

  it("says when no device can receive, and offers no Send", async () => {
    const s = await openTab();
    s.core.answer("targets", () => []);
    await openItem(s.main, "Bank");
    await detail(s.main).getByRole("button", { name: "Send to another device" }).click();
    const form = s.main.getByRole("form", { name: "Send to another device" });
    await form.getByText("None of your other devices can receive right now.").waitFor();
    expect(await form.getByRole("button", { name: "Send" }).count()).toBe(0);
  });
});

describe("moving by drag and drop", () => {
  async function selectThree(page: Page): Promise<void> {
    await page.getByRole("button", { name: /^All/ }).click();
    await rows(page).filter({ hasText: "Chat" }).click();
    await rows(page).filter({ hasText: "Mail" }).click({ modifiers: ["Shift"] });
    await rows(page).filter({ hasText: "Wiki" }).click({ modifiers: ["Control"] });
    await detail(page).getByText("3 passwords selected. Drag them onto a list to move them.").waitFor();
  }

  it("moves the three selected rows onto a tile", async () => {
    const s = await openTab();
    await selectThree(s.main);
    await rows(s.main).filter({ hasText: "Mail" }).dragTo(s.main.getByRole("button", { name: /^Home/ }));
    await s.main.getByText("Moved 3 passwords to Passwords › Home.").waitFor();
    expect(s.core.callsOf("itemMove").map((c) => c.args)).toEqual([
      { id: "chat", folderId: "home" },
      { id: "mail", folderId: "home" },
      { id: "wiki", folderId: "home" },
    ]);
    expect(await s.main.locator(".items.cards button.on").count()).toBe(0);
    await expect.poll(() => s.main.getByRole("button", { name: /^Home/ }).textContent()).toBe("Home5");
  });

  it("reloads and clears the selection when a move fails part-way", async () => {
    const s = await openTab();
    await selectThree(s.main);
    s.core.answerOnce("itemMove", (args: Record<string, unknown>) => args.id);
    s.core.failOnce("itemMove", 403, "read_only");
    const loads = s.core.callsOf("browse").length;
    await rows(s.main).filter({ hasText: "Chat" }).dragTo(s.main.getByRole("button", { name: /^Home/ }));
    await s.main.locator(".problem").waitFor();
    expect(s.core.callsOf("itemMove")).toHaveLength(2);
    await expect.poll(() => s.core.callsOf("browse").length).toBeGreaterThan(loads);
    expect(await s.main.locator(".items.cards button.on").count()).toBe(0);
    expect(await s.main.locator(".problem").textContent()).not.toBe("");
  });

  it("sends nothing when the rows already lie in the target list", async () => {
    const s = await openTab();
    await s.main.getByRole("button", { name: /^All/ }).click();
    await rows(s.main).filter({ hasText: "Shop" }).dragTo(s.main.getByRole("button", { name: /^Home/ }));
    await s.main.getByRole("button", { name: /^Work/ }).hover();
    expect(s.core.callsOf("itemMove")).toEqual([]);
  });
});

describe("loading the tab again", () => {
  const browseCalls = (s: Screens) => s.core.callsOf("browse").length;

  it.each(["answered", "failed"] as const)("loads again once an opened item's own load has %s, not before", async (outcome) => {
    const s = await openTab();
    await s.main.getByRole("button", { name: /^All/ }).click();
    const mail = await s.core.handle("item", { id: "mail" }, "adapter");
    await expect.poll(() => browseCalls(s)).toBeGreaterThan(0);
    const before = browseCalls(s);
    const held = s.core.hold("item");
    await rows(s.main).filter({ hasText: "Mail" }).click();
    await held.reached;
    // The item's answer goes first: nothing else is asked while it is out.
    await new Promise((resolve) => setTimeout(resolve, 300));
    expect(browseCalls(s)).toBe(before);

    if (outcome === "answered") {
      held.answer(mail.ok ? mail.value : null);
      await detail(s.main).getByRole("heading", { name: "Mail" }).waitFor();
    } else {
      held.fail(404, "not_found");
      await s.main.locator(".problem").waitFor();
    }
    await expect.poll(() => browseCalls(s)).toBe(before + 1);
    // The failure's sentence stays: that load does not clear the problem line.
    expect(await s.main.locator(".problem").count()).toBe(outcome === "failed" ? 1 : 0);
  });

  it("loads again at once when the pane closes", async () => {
    const s = await openTab();
    await openItem(s.main, "Mail");
    await expect.poll(() => s.core.calls.at(-1)?.type).toBe("browse");
    const before = browseCalls(s);
    await detail(s.main).getByRole("button", { name: "‹ Back" }).click();
    await expect.poll(() => browseCalls(s)).toBe(before + 1);
  });
});

describe('"open-item"', () => {
  it("opens the item once per request", async () => {
    const s = await openTab();
    await s.shell.send("main", "open-item", { id: "shop" });
    await detail(s.main).getByRole("heading", { name: "Shop" }).waitFor();
    expect(await s.main.locator("[aria-current='page']").textContent()).toBe("All");

    // Closing the pane and working on does not act on the same request again.
    await detail(s.main).getByRole("button", { name: "‹ Back" }).click();
    await s.main.getByRole("searchbox", { name: "Search" }).fill("wi");
    await rows(s.main).filter({ hasText: "Wiki" }).waitFor();
    expect(await detail(s.main).getByRole("heading").count()).toBe(0);

    await s.shell.send("main", "open-item", { id: "shop" });
    await detail(s.main).getByRole("heading", { name: "Shop" }).waitFor();
    expect(await s.main.getByRole("searchbox", { name: "Search" }).inputValue()).toBe("");
  });
});
