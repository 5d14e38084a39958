// The screens must not use <form> elements: in WebKitGTK each control inside one is kept alive
// until the page is loaded again, so a screen opened over and over grows the web process.
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { expect, it } from "vitest";

const UI = join(import.meta.dirname, "..", "..");

function sources(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sources(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

it("renders forms through Form, never as <form> elements", () => {
  const offenders = sources(UI).filter((path) =>
    readFileSync(path, "utf8")
      .split("\n")
      .some((line) => !/^\s*(\/\/|\/\*|\*)/.test(line) && /<form[\s>]|createElement\(\s*["']form["']/.test(line)),
  );
  expect(offenders).toEqual([]);
  // The check itself still finds one.
  expect(/<form[\s>]/.test('    <form aria-label="x">')).toBe(true);
});
