import { expect, it } from "vitest";
import { ApiError } from "../../service";
import { readKeep } from "./document-ops";

it.each([
  { keep: 1, ok: 1 },
  { keep: 10, ok: 10 },
  { keep: "4", ok: 4 },
  { keep: 0 },
  { keep: 11 },
  { keep: 2.5 },
  { keep: "two" },
  { keep: "" },
  { keep: null },
  { keep: true },
])("keep $keep", ({ keep, ok }) => {
  if (ok !== undefined) expect(readKeep(keep)).toBe(ok);
  else expect(() => readKeep(keep)).toThrow(new ApiError(400, "bad_request"));
});
