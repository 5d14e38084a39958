// What a test keeps of a page: its uncaught errors (which fail the test at close) and its pictures.
import { join } from "node:path";
import type { Page } from "playwright-core";

export const artifacts = join(import.meta.dirname, "..", "..", "artifacts", "screens");

/** Collects the pages' uncaught errors; `check` throws when there were any. */
export function watchFailures(pages: readonly (Page | null)[]): { check(): void } {
  const failures: string[] = [];
  for (const page of pages) page?.on("pageerror", (error) => failures.push(error.message));
  return {
    check() {
      if (failures.length > 0) throw new Error(`the page failed: ${failures.join("; ")}`);
    },
  };
}

/** Saves a picture of a page under tests/artifacts/screens/<name>.png. */
export async function savePicture(page: Page, name: string): Promise<string> {
  const path = join(artifacts, `${name}.png`);
  await page.screenshot({ path, animations: "disabled" });
  return path;
}
