// The shared browsing widgets and icons, drawn alone in Chromium with the pages' style sheets.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { artifacts } from "./harness/screens";
import { useScreens } from "./harness/use-screens";
import type { WidgetScene } from "./pages/widgets";

const harness = useScreens();

async function show(scene: WidgetScene, page?: Page): Promise<Page> {
  const shown = page ?? (await harness.fixture("widgets"));
  await shown.waitForFunction(() => "__show" in globalThis);
  await shown.evaluate((s) => (globalThis as unknown as { __show(s: WidgetScene): void }).__show(s), scene);
  return shown;
}

const calls = (page: Page) => page.evaluate(() => (globalThis as unknown as { __calls: [string, string][] }).__calls);

const trail = [
  { id: "v1", label: "Personal" },
  { id: "f1", label: "Bank" },
  { id: "f2", label: "Cards" },
];

describe("Breadcrumb", () => {
  it("lists the lead and the trail; the last entry is the current page, the others go back", async () => {
    const page = await show({ trail, lead: "Vaults" });
    const nav = page.getByRole("navigation", { name: "Where you are" });
    expect(await nav.locator("ol > li").allTextContents()).toEqual(["Vaults", "Personal", "Bank", "Cards"]);
    expect(await nav.locator('[aria-current="page"]').allTextContents()).toEqual(["Cards"]);
    expect(await nav.getByRole("button").allTextContents()).toEqual(["Personal", "Bank"]);
    await nav.getByRole("button", { name: "Bank" }).click();
    await nav.getByRole("button", { name: "Personal" }).click();
    expect(await calls(page)).toEqual([
      ["go", "f1"],
      ["go", "v1"],
    ]);
    const separators = await nav.locator("ol > li").evaluateAll((items) =>
      items.map((item) => getComputedStyle(item, "::before").content),
    );
    expect(separators).toEqual(["none", '"›"', '"›"', '"›"']);
  });

  it("draws one small add button per action, named by its label and titled by its title", async () => {
    const page = await show({
      trail: trail.slice(0, 1),
      actions: [{ label: "New list", title: "Make a list here" }, { label: "New folder" }],
    });
    const adds = page.locator(".crumbs .crumb-add");
    expect(await adds.count()).toBe(2);
    expect(await adds.evaluateAll((buttons) => buttons.map((b) => [b.getAttribute("aria-label"), b.getAttribute("title")]))).toEqual([
      ["New list", "Make a list here"],
      ["New folder", "New folder"],
    ]);
    expect(await adds.first().locator("svg path").count()).toBe(2);
    await page.getByRole("button", { name: "New folder" }).click();
    expect(await calls(page)).toEqual([["action", "New folder"]]);
    // A trail of one entry has no link back.
    expect(await page.locator(".crumbs ol button").count()).toBe(0);
  });
});

describe("FolderTiles", () => {
  it("draws nothing for no folders", async () => {
    const page = await show({ folders: [] });
    expect(await page.locator(".foldericons").count()).toBe(0);
  });

  it("lists each folder with its icon and count, opens it on a click and marks the one dragged over", async () => {
    const page = await show({
      folders: [
        { id: "a", name: "Bank" },
        { id: "b", name: "Home" },
      ],
      counts: { a: 3 },
      over: "b",
    });
    const list = page.getByRole("list", { name: "Lists" });
    expect(await list.getByRole("button").allTextContents()).toEqual(["Bank3", "Home0"]);
    expect(await list.locator("button .count").allTextContents()).toEqual(["3", "0"]);
    expect(await list.locator("button svg").count()).toBe(2);
    expect(await list.locator("button.over").allTextContents()).toEqual(["Home0"]);
    await list.getByRole("button", { name: "Home" }).click();
    expect(await calls(page)).toEqual([["open", "b"]]);
  });

  it("takes drops only on the folders the drop operation answers for", async () => {
    const page = await show({
      folders: [
        { id: "a", name: "Bank" },
        { id: "b", name: "Home" },
      ],
      droppable: ["b"],
    });
    expect(await page.locator(".foldericons .count").count()).toBe(0);
    await page.locator(".foldericons button").evaluateAll((buttons) =>
      buttons.forEach((button) => button.dispatchEvent(new DragEvent("drop", { bubbles: true }))),
    );
    expect(await calls(page)).toEqual([["drop", "b"]]);
  });
});

describe("vault pictures", () => {
  it.each(["light", "dark"] as const)("all fourteen load at 256 pixels (%s theme)", async (theme) => {
    const page = await show({ art: true }, await harness.fixture("widgets", { theme, viewport: { width: 1180, height: 760 } }));
    await page.waitForFunction(() => [...document.images].every((img) => img.complete));
    const sizes = await page.locator("img.vaultart").evaluateAll((imgs) =>
      imgs.map((img) => [(img as HTMLImageElement).naturalWidth, (img as HTMLImageElement).naturalHeight, img.clientWidth]),
    );
    expect(sizes).toEqual(Array.from({ length: 14 }, () => [256, 256, 88]));
    await page.screenshot({ path: `${artifacts}/vault-pictures-${theme}.png` });
  });
});

describe("icons", () => {
  it("share one line style and stay hidden from assistive technology", async () => {
    const page = await show({ icons: true });
    const icons = await page.locator(".icons svg").evaluateAll((svgs) =>
      svgs.map((svg) =>
        ["width", "height", "viewBox", "fill", "stroke", "stroke-width", "stroke-linecap", "stroke-linejoin", "aria-hidden", "focusable"].map(
          (name) => svg.getAttribute(name),
        ),
      ),
    );
    expect(icons).toHaveLength(4);
    for (const icon of icons) {
      expect(icon).toEqual(["18", "18", "0 0 24 24", "none", "currentColor", "1.9", "round", "round", "true", "false"]);
    }
    const drawings = await page.locator(".icons svg").evaluateAll((svgs) => svgs.map((svg) => svg.innerHTML));
    expect(drawings[0]).toContain('<circle cx="12" cy="12" r="3.2">');
    expect(drawings[1]).toBe('<path d="M12 5v14M5 12h14"></path>');
    expect(drawings[2]).toContain('d="M12 11.5v5M9.5 14h5"');
    expect(drawings[3]).toBe(
      '<path d="M3.5 7.5a2 2 0 0 1 2-2h4l2 2.5h7a2 2 0 0 1 2 2v7.5a2 2 0 0 1-2 2h-13a2 2 0 0 1-2-2z"></path>',
    );
  });
});
