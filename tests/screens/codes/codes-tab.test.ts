import { expect, it } from "vitest";
import { useScreens } from "../harness/use-screens";
import { codeList, codeRow, sampleList } from "./code-fixtures";
import { openCodes } from "./open-codes";

const harness = useScreens();

it.each(["light", "dark"] as const)("shows cards with grouped codes, seconds, low and invalid rows (%s)", async (theme) => {
  const s = await openCodes(harness, sampleList(), { theme });
  const cards = s.main.locator(".auth-card");
  await expect.poll(() => cards.count()).toBe(3);
  expect(await cards.locator(".totp").allTextContents()).toEqual(["492 039", "123 4567"]);
  expect(await cards.locator(".auth-avatar").allTextContents()).toEqual(["G", "B", "O"]);
  expect(await cards.nth(1).locator(".auth-code").getAttribute("class")).toBe("auth-code low");
  expect(await cards.nth(0).locator(".auth-code").getAttribute("class")).toBe("auth-code");
  expect(await cards.nth(2).textContent()).toContain("The stored secret is not valid.");
  expect(await cards.nth(2).getByRole("button", { name: "Copy" }).count()).toBe(0);
  await s.screenshot(`codes-home-${theme}`);
});

it("reads the list again exactly on the tick a valid row reaches 0, and the next answer counts afresh", async () => {
  let reads = 0;
  const s = await openCodes(harness, () =>
    codeList([codeRow("soon", { favourite: true, remaining: reads++ === 0 ? 3 : 30 }), codeRow("bad", { favourite: true, valid: false, remaining: 0 })]),
  );
  await s.main.locator(".auth-left").first().waitFor();
  expect(s.core.callsOf("authList")).toHaveLength(1);
  await s.context.clock.runFor(2_000);
  await expect.poll(() => s.main.locator(".auth-left").first().textContent()).toBe("1s");
  expect(s.core.callsOf("authList")).toHaveLength(1);
  await s.context.clock.runFor(1_000);
  await expect.poll(() => s.core.callsOf("authList").length).toBe(2);
  await expect.poll(() => s.main.locator(".auth-left").first().textContent()).toBe("30s");
  await s.context.clock.runFor(5_000);
  expect(s.core.callsOf("authList")).toHaveLength(2);
});

it("never reads again for rows whose secret is not valid", async () => {
  const s = await openCodes(harness, codeList([codeRow("bad", { favourite: true, valid: false, remaining: 0 })]));
  await s.main.locator(".auth-card").waitFor();
  await s.context.clock.runFor(65_000);
  expect(s.core.callsOf("authList")).toHaveLength(1);
});

it("skips a tick's read while one is still running", async () => {
  const s = await openCodes(harness, codeList([codeRow("soon", { favourite: true, remaining: 1 })]));
  await s.main.locator(".auth-card").waitFor();
  const held = s.core.hold("authList");
  await s.context.clock.runFor(1_000);
  await held.reached;
  await s.context.clock.runFor(3_000);
  expect(s.core.callsOf("authList")).toHaveLength(2);
  held.answer(codeList([codeRow("soon", { favourite: true, remaining: 30 })]));
  await expect.poll(() => s.main.locator(".auth-left").textContent()).toBe("30s");
});

it.each([
  [false, "Make GitHub a favourite", true, "GitHub is a favourite. It shows on the Codes home page."],
  [true, "Remove GitHub from favourites", false, "GitHub is no longer a favourite."],
])("favourite %s → says so and reads again", async (favourite, label, sent, status) => {
  const s = await openCodes(harness, codeList([codeRow("github", { name: "GitHub", favourite })]), {
    script: (core) => core.answer("authFavourite", { ok: true }),
  });
  await s.main.getByRole("button", { name: "All" }).click();
  const button = s.main.getByRole("button", { name: label });
  expect(await button.getAttribute("aria-pressed")).toBe(String(favourite));
  await button.click();
  await expect.poll(() => s.main.getByRole("status").textContent()).toBe(status);
  expect(s.core.callsOf("authFavourite")[0]?.args).toEqual({ id: "github", favourite: sent });
  expect(s.core.callsOf("authList").length).toBe(2);
});

it("copies a code and says when it is cleared", async () => {
  const s = await openCodes(harness, sampleList(), { script: (core) => core.answer("copy", { clearsIn: 20 }) });
  await s.main.locator(".auth-card").first().getByRole("button", { name: "Copy" }).click();
  await expect.poll(() => s.main.getByRole("status").textContent()).toBe("Code for GitHub copied. It is cleared in 20 seconds.");
  expect(s.core.callsOf("copy")[0]?.args).toEqual({ id: "github", field: "totp" });
});

it("a failed move reads the list again and leaves no success line", async () => {
  const s = await openCodes(harness, sampleList(), { script: (core) => core.fail("itemMove", 404, "not_found") });
  await s.main.getByRole("combobox", { name: "Move GitHub to" }).selectOption({ label: "Home" }, { timeout: 5_000 });
  await s.main.locator(".problem").waitFor({ timeout: 5_000 });
  await expect.poll(() => s.core.callsOf("authList").length).toBe(2);
  expect(s.core.callsOf("itemMove")[0]?.args).toEqual({ id: "github", folderId: "home" });
  expect(await s.main.getByRole("status").count()).toBe(0);
});

it("renames a code", async () => {
  const s = await openCodes(harness, sampleList(), { script: (core) => core.answer("authRename", { ok: true }) });
  await s.main.getByRole("button", { name: "Rename GitHub" }).click();
  await s.main.getByLabel("New name").fill("  Git hub  ");
  await s.main.getByRole("button", { name: "Save" }).click();
  await expect.poll(() => s.main.getByRole("status").textContent()).toBe("Renamed to Git hub.");
  expect(s.core.callsOf("authRename")[0]?.args).toEqual({ id: "github", name: "  Git hub  " });
});

it("searches across places and hides the folders; folders list their own codes", async () => {
  const s = await openCodes(harness, sampleList());
  await s.main.getByRole("button", { name: /^Home/ }).click();
  await expect.poll(() => s.main.locator(".auth-card strong").allTextContents()).toEqual(["Bank"]);
  await s.main.getByLabel("Search codes").fill("example");
  await expect.poll(() => s.main.locator(".auth-card strong").allTextContents()).toEqual(["GitHub"]);
  expect(await s.main.getByRole("group", { name: "Code folders" }).count()).toBe(0);
  await s.main.getByLabel("Search codes").fill("nothing like it");
  await s.main.getByText("No codes match.").waitFor();
});

it("reports duplicates only and offers no Add", async () => {
  const s = await openCodes(harness, sampleList(), {
    script: (core) => core.answer("authRead", { fresh: [], dupes: 2, skipped: 0, folders: [{ id: "work", name: "Work", isDefault: true }] }),
  });
  await s.main.getByRole("button", { name: "Add accounts" }).click();
  await s.main.getByLabel("Setup key or link").fill("otpauth-migration://offline?data=abc");
  await s.main.getByRole("button", { name: "Read" }).click();
  await expect.poll(() => s.main.getByRole("status").textContent()).toBe("Those accounts are already here.");
  expect(await s.main.getByRole("button", { name: /^Add \d/ }).count()).toBe(0);
  expect(s.core.callsOf("authRead")[0]?.args).toEqual({ text: "otpauth-migration://offline?data=abc" });
});

it("adds fresh accounts with their names, goes to the folder and reads again", async () => {
  const s = await openCodes(harness, sampleList(), {
    script: (core) => {
      core.answer("authRead", {
        fresh: [{ issuer: "Mail", account: "me@mail" }, { issuer: "", account: "" }],
        dupes: 0,
        skipped: 1,
        folders: [{ id: "work", name: "Work", isDefault: false }, { id: "home", name: "Home", isDefault: true }],
      });
      core.answer("authAdd", { added: 2, dupes: 0, skipped: 1 });
    },
  });
  await s.main.getByRole("button", { name: "Add accounts" }).click();
  await s.main.getByLabel("Setup key or link").fill("link");
  await s.main.getByRole("button", { name: "Read" }).click();
  await s.main.getByText("Found 2 new accounts, 1 counter-based skipped:").waitFor();
  await s.main.getByLabel("Name for account 2").fill("Spare");
  await s.main.getByRole("button", { name: "Add 2" }).click();
  await expect.poll(() => s.main.getByRole("status").textContent()).toBe("Added 2 accounts. 1 could not be brought over (counter-based).");
  expect(s.core.callsOf("authAdd")[0]?.args).toEqual({ text: "link", folderId: "home", names: ["Mail", "Spare"] });
  expect(await s.main.locator(".crumbs [aria-current=page]").textContent()).toBe("Home");
  expect(s.core.callsOf("authList").length).toBe(2);
});

it("words a text that is not a setup key itself", async () => {
  const s = await openCodes(harness, sampleList(), { script: (core) => core.fail("authRead", 400, "bad_code") });
  await s.main.getByRole("button", { name: "Add accounts" }).click();
  await s.main.getByLabel("Setup key or link").fill("hello");
  await s.main.getByRole("button", { name: "Read" }).click();
  await expect
    .poll(() => s.main.locator(".problem").allTextContents())
    .toEqual(["That is not a setup key or code link. Paste the key, an otpauth:// link, or the link from Google Authenticator's “Export accounts”."]);
});

it.each([
  ["onto another folder moves it and reads again", "Home", [{ id: "github", folderId: "home" }], "Moved 1 code to Home."],
  ["onto the folder it is already in does nothing", "Work", [], null],
])("dragging a card %s", async (_, tile, moves, status) => {
  const s = await openCodes(harness, sampleList(), { script: (core) => core.answer("itemMove", { ok: true }) });
  const card = s.main.locator(".auth-card").filter({ hasText: "GitHub" });
  await card.dragTo(s.main.getByRole("group", { name: "Code folders" }).getByRole("button", { name: new RegExp(`^${tile}`) }));
  if (status !== null) {
    await expect.poll(() => s.main.getByRole("status").textContent()).toBe(status);
    await expect.poll(() => s.core.callsOf("authList").length).toBe(2);
  } else {
    // Nothing to wait for: give the drop a moment of real time to do anything it would do.
    await new Promise((done) => setTimeout(done, 300));
    expect(await s.main.getByRole("status").count()).toBe(0);
    expect(s.core.callsOf("authList")).toHaveLength(1);
  }
  expect(s.core.callsOf("itemMove").map((call) => call.args)).toEqual(moves);
});

it("adding while a search is typed stays on the place shown", async () => {
  const s = await openCodes(harness, sampleList(), {
    script: (core) => {
      core.answer("authRead", { fresh: [{ issuer: "Mail", account: "" }], dupes: 0, skipped: 0, folders: [{ id: "home", name: "Home", isDefault: true }] });
      core.answer("authAdd", { added: 1, dupes: 0, skipped: 0 });
    },
  });
  await s.main.getByLabel("Search codes").fill("git");
  await s.main.getByRole("button", { name: "Add accounts" }).click();
  await s.main.getByLabel("Setup key or link").fill("link");
  await s.main.getByRole("button", { name: "Read" }).click();
  await s.main.getByRole("button", { name: "Add 1" }).click();
  await expect.poll(() => s.main.getByRole("status").textContent()).toBe("Added 1 account.");
  await s.main.getByLabel("Search codes").fill("");
  expect(await s.main.locator(".crumbs [aria-current=page]").textContent()).toBe("Codes");
});
