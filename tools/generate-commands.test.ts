import { describe, expect, it } from "vitest";
import { checkCommandList, cppTable, readCommandList, tsTable } from "./generate-commands.mjs";

const good = { name: "store_get", args: [{ key: "keys", type: "string[]" }], state: "store", runs: "main", answer: "json" };
const raw = { name: "save_download", body: "raw", headers: ["x-name"], state: "saved", runs: "blocking", answer: "json" };

describe("checkCommandList", () => {
  it("refuses a list the tables could not be built from, naming the command and the fault", () => {
    const cases: [unknown, RegExp][] = [
      [{}, /commands: expected a non-empty list/],
      [{ commands: [] }, /expected a non-empty list/],
      [{ commands: [{ ...good, name: "Store-Get" }] }, /name must be lower snake_case/],
      [{ commands: [good, good] }, /store_get: named twice/],
      [{ commands: [{ ...good, args: [{ key: "keys", type: "number" }] }] }, /argument keys has unknown type number/],
      [{ commands: [{ ...good, args: [good.args[0], good.args[0]] }] }, /argument keys listed twice/],
      [{ commands: [{ ...raw, args: [] }] }, /a raw body takes no JSON arguments/],
      [{ commands: [{ ...raw, headers: ["X Name"] }] }, /lower-case header names/],
      [{ commands: [{ ...good, headers: ["x-name"] }] }, /headers need a raw body/],
      [{ commands: [{ ...good, state: "clipboards" }] }, /unknown state clipboards/],
      [{ commands: [{ ...good, runs: "later" }] }, /unknown runs later/],
      [{ commands: [{ ...raw, answer: "bytes" }] }, /a raw-body command answers json/],
    ];
    for (const [list, fault] of cases) expect(() => checkCommandList(list), fault.source).toThrow(fault);
  });

  it("gives each command one native row, one permission row and one page row", () => {
    const commands = checkCommandList({ commands: [good, raw] });
    const cpp = cppTable(commands);
    expect(cpp).toContain("enum class CommandId : std::uint8_t { store_get, save_download };");
    expect(cpp).toContain('{"allow-store-get", true, false},');
    expect(cpp).toContain('{"allow-save-download", true, false},');
    expect(cpp).toContain(".raw_body = true, .headers = command_rows::save_download_headers");
    expect(cpp).toContain(".runs = Runs::blocking_pool");
    expect(tsTable(commands)).toContain('store_get: { args: { keys: "string[]" }, answer: "json" },');
    expect(tsTable(commands)).toContain('save_download: { headers: ["x-name"], answer: "json" },');
  });

  it("reads the shared list", () => {
    expect(readCommandList().map((c) => c.name)).toContain("type_into_previous");
  });
});
