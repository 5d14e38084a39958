// The quick-search page and the main page talking over the fake shell, with the stand-in core.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { manyLogins, scriptPasswords, standardLists } from "./harness/passwords-account";
import type { Screens } from "./harness/screens";
import { lockedStatus, signedOutStatus } from "./harness/statuses";
import { useScreens } from "./harness/use-screens";

const harness = useScreens();

async function openQuick(options: { theme?: "light" | "dark"; count?: number } = {}): Promise<Screens> {
  const s = await harness.open({
    quick: true,
    theme: options.theme,
    viewport: { width: 640, height: 520 },
    script: (core) => {
      const logins = manyLogins(options.count ?? 12, ["work", "home"]);
      logins[0]!.password = null;
      logins[0]!.fillOnly = true;
      scriptPasswords(core, { logins, folders: standardLists });
      core.answer("typeIn", () => ({ typed: true }));
    },
  });
  await results(s.quick!).first().waitFor();
  return s;
}

const results = (quick: Page) => quick.getByRole("list", { name: "Results" }).getByRole("listitem");
const search = (quick: Page) => quick.getByRole("searchbox", { name: "Search Corvanith" });
const quickCalls = (s: Screens, type: string) => s.core.callsOf(type).filter((call) => call.from === "quick");

describe("the quick window", () => {
  it("shows eight rows at most, in title order, and draws in both themes", async () => {
    for (const theme of ["light", "dark"] as const) {
      const s = await openQuick({ theme });
      expect(await results(s.quick!).count()).toBe(8);
      expect(await results(s.quick!).first().locator("strong").textContent()).toBe("Account 00000");
      await s.quick!.keyboard.press("ArrowDown");
      await s.screenshot(`quick-${theme}`, s.quick!);
    }
  });

  it.each([
    ["Enter copies the password", "Enter", "item-00001", "password"],
    ["Shift+Enter copies the user name", "Shift+Enter", "item-00001", "username"],
    ["Enter on a fill-only login copies its first field", "Enter", "item-00000", "username"],
    ["Ctrl+Enter copies while typing is not offered", "Control+Enter", "item-00001", "password"],
  ])("%s and hides the window", async (_name, keys, id, field) => {
    const s = await openQuick();
    if (id === "item-00001") await search(s.quick!).press("ArrowDown");
    await search(s.quick!).press(keys);
    await expect.poll(() => quickCalls(s, "copy").map((call) => call.args)).toEqual([{ id, field }]);
    await expect.poll(() => s.shell.windowActions("quick")).toContain("hide");
    expect(quickCalls(s, "typeIn")).toEqual([]);
  });

  it("types with Ctrl+Enter only after a quick-open that offers typing, and stays shown", async () => {
    const s = await openQuick();
    await s.shell.send("quick", "quick-open", { canType: true });
    await s.quick!.getByText("Ctrl+Enter types it instead.", { exact: false }).waitFor();
    await search(s.quick!).press("Control+Shift+Enter");
    await expect.poll(() => quickCalls(s, "typeIn").map((call) => call.args)).toEqual([{ id: "item-00000", field: "username" }]);
    expect(quickCalls(s, "copy")).toEqual([]);
    expect(s.shell.windowActions("quick")).not.toContain("hide");
  });

  it("shows only the newest query's answer", async () => {
    const s = await openQuick();
    const first = s.core.hold("list");
    await search(s.quick!).fill("Account 0000");
    await first.reached;
    await search(s.quick!).fill("Account 00011");
    await expect.poll(() => results(s.quick!).count()).toBe(1);
    first.answer({ matches: [], items: manyLogins(3, ["work"]).map((l) => ({ ...l, folder: "" })), online: true });
    await search(s.quick!).press("Enter");
    await expect.poll(() => quickCalls(s, "copy").map((call) => call.args.id)).toEqual(["item-00011"]);
  });

  it("opens the chosen row in the main window, which shows it", async () => {
    const s = await openQuick();
    await results(s.quick!).nth(2).getByRole("button").click();
    await s.quick!.getByRole("group", { name: "Account 00002: what to do" }).getByRole("button", { name: "Open" }).click();
    await s.main.getByRole("region", { name: "Details" }).getByRole("heading", { name: "Account 00002" }).waitFor();
    expect(s.shell.deliveries.filter((sent) => sent.event === "open-item")).toEqual([{ to: "main", event: "open-item", payload: { id: "item-00002" } }]);
    expect(s.shell.windowActions("quick")).toContain("hide");
  });

  it.each([
    ["locked", lockedStatus(), "Corvanith is locked. Open Corvanith to unlock it."],
    ["signed out", signedOutStatus(), "Open Corvanith and sign in first."],
  ] as const)("says the app is %s instead of showing rows, even rows the core gave", async (_, status, sentence) => {
    const s = await harness.open({
      quick: true,
      status,
      script: (core) => scriptPasswords(core, { logins: manyLogins(3, ["work"]), folders: standardLists }),
    });
    await s.quick!.getByRole("alert").getByText(sentence).waitFor();
    await search(s.quick!).fill("account");
    await expect.poll(() => quickCalls(s, "status").length).toBeGreaterThan(1);
    await s.quick!.getByRole("alert").getByText(sentence).waitFor();
    expect(await results(s.quick!).count()).toBe(0);
    // The list is asked only after a status that says unlocked.
    expect(quickCalls(s, "list")).toEqual([]);
  });

  it("says Corvanith is starting when the main window does not answer within 5 s", async () => {
    const s = await openQuick();
    s.core.hold("status");
    await s.shell.send("quick", "quick-open", { canType: false });
    await s.context.clock.runFor(5_000);
    await s.quick!.getByRole("alert").getByText("Corvanith is starting. Try again in a moment.").waitFor();
  });
});
