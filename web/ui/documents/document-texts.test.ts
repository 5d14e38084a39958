import { describe, expect, it } from "vitest";
import { keepsSentence, keptSentence, openFailedSentence, savedAtText, uploadedSentence } from "./document-texts";

describe("the documents view's counted sentences", () => {
  it.each([
    [1, "Uploaded 1 file."],
    [3, "Uploaded 3 files."],
  ])("uploading %d", (count, text) => expect(uploadedSentence(count)).toBe(text));

  it.each([
    [3, 0, "Now keeping 3."],
    [2, 1, "Now keeping 2. Deleted 1 older version."],
    [1, 4, "Now keeping 1. Deleted 4 older versions."],
  ])("keeping %d after deleting %d", (keep, deleted, text) => expect(keptSentence(keep, deleted)).toBe(text));

  it.each([
    [1, "Keeps 1 version of each file."],
    [5, "Keeps 5 versions of each file."],
  ])("a read-only folder keeping %d", (keep, text) => expect(keepsSentence(keep)).toBe(text));

  it.each([
    ["no_plumewick", "Plumewick was not found on this computer."],
    ["error", "Could not open a.txt."],
    [undefined, "Could not open a.txt."],
  ])("opening failed with %s", (code, text) => expect(openFailedSentence(code, "a.txt")).toBe(text));
});

describe("savedAtText", () => {
  it("reads a saved time in local date and time", () => {
    const text = savedAtText("2024-03-05T10:20:30.000Z");
    expect(text).toBe(new Date("2024-03-05T10:20:30.000Z").toLocaleString());
    expect(text).not.toBe("Earlier");
  });

  it.each([[undefined], [""], ["not a time"]])("reads %j as Earlier", (savedAt) => {
    expect(savedAtText(savedAt)).toBe("Earlier");
  });
});
